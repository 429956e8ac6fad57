#include "common/util/lib_crypto.h"

#include <mutex>
#include <optional>
#include <string>

#include <QLibrary>
#include <QStringList>

#include <openssl/opensslv.h>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The library of the headers' major version: its functions keep their signatures within a major version.
QString libraryName()
{
#if defined(Q_OS_WIN)
    // OpenSSL's Windows builds name the library after the version and, for 64 bits, the architecture.
#if defined(Q_PROCESSOR_X86_64)
    return u"libcrypto-%1-x64"_s.arg(OPENSSL_VERSION_MAJOR);
#elif defined(Q_PROCESSOR_ARM_64)
    return u"libcrypto-%1-arm64"_s.arg(OPENSSL_VERSION_MAJOR);
#else
    return u"libcrypto-%1"_s.arg(OPENSSL_VERSION_MAJOR);
#endif
#else
    return u"crypto"_s;
#endif
}

// Windows carries the version in the name; elsewhere QLibrary appends it (libcrypto.so.3, libcrypto.3.dylib).
#if defined(Q_OS_WIN)
constexpr int kLibraryVersion = -1;
#else
constexpr int kLibraryVersion = OPENSSL_VERSION_MAJOR;
#endif

template <class Function>
void resolve(QLibrary &library, Function &slot, const char *name, QStringList &missing)
{
    // QLibrary hands out every symbol as a plain function pointer; the slot's type says what it really is.
    slot = reinterpret_cast<Function>(library.resolve(name));
    if (!slot) {
        missing << QString::fromLatin1(name);
    }
}

} // namespace

LibCrypto LibCrypto::load(const QString &fileName, int version)
{
    // The library stays loaded for the rest of the process, as a linked one would.
    QLibrary library(fileName, version);
    if (!library.load()) {
        throw CryptError(
            u"the cipher library %1 could not be loaded: %2"_s.arg(fileName, library.errorString()).toStdString());
    }
    LibCrypto crypto;
    QStringList missing;
    resolve(library, crypto.cleanse, "OPENSSL_cleanse", missing);
    resolve(library, crypto.memcmp, "CRYPTO_memcmp", missing);
    resolve(library, crypto.cipherContextNew, "EVP_CIPHER_CTX_new", missing);
    resolve(library, crypto.cipherContextFree, "EVP_CIPHER_CTX_free", missing);
    resolve(library, crypto.aes256Ctr, "EVP_aes_256_ctr", missing);
    resolve(library, crypto.decryptInit, "EVP_DecryptInit_ex", missing);
    resolve(library, crypto.decryptUpdate, "EVP_DecryptUpdate", missing);
    resolve(library, crypto.decryptFinal, "EVP_DecryptFinal_ex", missing);
    resolve(library, crypto.sha256, "EVP_sha256", missing);
    resolve(library, crypto.pbkdf2HmacSha, "PKCS5_PBKDF2_HMAC", missing);
    resolve(library, crypto.threadStop, "OPENSSL_thread_stop", missing);
    if (!missing.isEmpty()) {
        throw CryptError(
            u"the cipher library %1 lacks %2"_s.arg(library.fileName(), missing.join(u", ")).toStdString());
    }
    return crypto;
}

const LibCrypto &LibCrypto::instance()
{
    // The outcome is kept either way: a library that is missing now stays missing for the life of the process.
    static std::once_flag once;
    static std::optional<LibCrypto> crypto;
    static std::string failure;
    std::call_once(once, [] {
        try {
            crypto = load(libraryName(), kLibraryVersion);
        } catch (const CryptError &error) {
            failure = error.what();
        }
    });
    if (!crypto) {
        throw CryptError(failure);
    }
    return *crypto;
}

} // namespace hv
