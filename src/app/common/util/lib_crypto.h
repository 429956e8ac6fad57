#pragma once

#include <QString>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "common/util/crypt_error.h"

namespace hv {

// The few functions of OpenSSL's libcrypto that the cipher code calls, resolved when the library is first
// needed rather than when the application module loads: only the offline login uses them, and loading the
// library costs start-up time. The types come from OpenSSL's headers, so a changed signature fails to build.
struct LibCrypto {
    decltype(&::OPENSSL_cleanse) cleanse = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&::EVP_aes_256_ctr) aes256Ctr = nullptr;
    decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2HmacSha = nullptr;
    decltype(&::OPENSSL_thread_stop) threadStop = nullptr;

    // The process's libcrypto of the major version the code was built against, loaded on the first call from
    // any thread; later calls return the same table. Throws CryptError naming the library when it is missing
    // or lacks one of the functions (and again on every later call).
    [[nodiscard]] static const LibCrypto &instance();

    // Loads `fileName` (a name QLibrary completes with the platform's prefix and suffix, and `version` where the
    // platform versions its file names, -1 for none) and resolves the table; throws CryptError as above.
    [[nodiscard]] static LibCrypto load(const QString &fileName, int version);
};

} // namespace hv
