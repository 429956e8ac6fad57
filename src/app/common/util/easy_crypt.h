#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/crypt_error.h"

namespace hv {

// The offline-login password hash: PBKDF2-HMAC-SHA256 (100,000 iterations, 32 bytes, padded Base64) over
// UTF-8(password) followed by the pepper, salted with UTF-8(salt). The pepper ships enciphered with
// AES-256-CTR and PKCS #7 padding; the key is the key text's bytes and the vector its first 16 bytes. The
// key ships beside the ciphertext, so the pepper is obscured rather than protected; the server's stored
// hashes depend on this very scheme. The cipher library is loaded on the first call that needs it (LibCrypto);
// without it every call throws CryptError.
class EasyCrypt final
{
public:
    // From the build-time settings pepperKeyText and encryptedPepper.
    EasyCrypt();
    EasyCrypt(QString keyText, QString encryptedPepper);

    // The deciphered pepper. Throws CryptError for a key that is not 32 ASCII characters, a ciphertext
    // that is not 32 bytes of Base64, a bad pad or a pepper that is not UTF-8.
    [[nodiscard]] QString decrypt() const;

    // The hash, computed on a worker thread from a copy of this object; throws CryptError.
    [[nodiscard]] QCoro::Task<QString> generatePasswordHash(QString password, QString salt) const;

    // Compares two hashes in constant time for equal lengths; throws CryptError without the cipher library.
    [[nodiscard]] static bool hashesEqual(const QString &a, const QString &b);

private:
    [[nodiscard]] QByteArray pepperBytes() const;
    [[nodiscard]] QString computeHash(const QString &password, const QString &salt) const;

    QString _keyText;
    QString _encryptedPepper;
};

} // namespace hv
