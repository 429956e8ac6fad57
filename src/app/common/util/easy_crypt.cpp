/*
 * Derives password hashes from a password, a salt and a pepper that is deciphered anew for each
 * hash. generatePasswordHash starts computeHash on a pool thread; computeHash gets the pepper from
 * pepperBytes, which decodes, deciphers and unpads it, and then runs PBKDF2. A failure on the
 * worker travels back as text and becomes a CryptError again in awaitHash, on the awaiting side.
 */
#include "common/util/easy_crypt.h"

#include <memory>
#include <utility>

#include <QFuture>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/build_settings.h"
#include "common/util/lib_crypto.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kKeyLength = 32;
constexpr int kCipherLength = 32;
constexpr int kBlockLength = 16;
// Stored hashes match only while the iteration count and the hash length stay as they are.
constexpr int kIterations = 100000;
constexpr int kHashLength = 32;

// Wipes a byte array that held key material or the pepper when it goes out of scope.
class Wiped final
{
public:
    Wiped(const LibCrypto &crypto, QByteArray bytes) : _crypto(crypto), _bytes(std::move(bytes)) {}
    ~Wiped()
    {
        // data() detaches a shared array, and the wipe would then clear a fresh copy and leave the
        // original bytes. Hand in arrays that nobody else holds, as the callers here do with
        // temporaries.
        if (!_bytes.isEmpty()) {
            _crypto.cleanse(_bytes.data(), static_cast<size_t>(_bytes.size()));
        }
    }
    Q_DISABLE_COPY_MOVE(Wiped)

    QByteArray &bytes() { return _bytes; }

private:
    const LibCrypto &_crypto;
    QByteArray _bytes;
};

// The free function is reached through the loaded library object, so the deleter has to carry a
// pointer to it. With it the context is freed on the throwing paths too.
struct CipherContextDeleter {
    const LibCrypto *crypto;
    void operator()(EVP_CIPHER_CTX *context) const { crypto->cipherContextFree(context); }
};

QByteArray asciiKey(const QString &keyText)
{
    // size() counts UTF-16 units. Together with the ASCII check below this ensures exactly 32
    // bytes, the amount AES-256 reads through the bare key pointer in decipher.
    if (keyText.size() != kKeyLength) {
        throw CryptError("the pepper key is not 32 characters long");
    }
    for (const QChar c : keyText) {
        if (c.unicode() == 0 || c.unicode() > 0x7F) {
            throw CryptError("the pepper key is not ASCII");
        }
    }
    return keyText.toLatin1();
}

QByteArray decipher(const LibCrypto &crypto, const QByteArray &key, const QByteArray &cipherText)
{
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(crypto.cipherContextNew(),
                                                                        CipherContextDeleter{&crypto});
    if (!context) {
        throw CryptError("the cipher context could not be created");
    }
    // The vector is the key's first 16 bytes.
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    if (crypto.decryptInit(context.get(), crypto.aes256Ctr(), nullptr, keyBytes, keyBytes) != 1) {
        throw CryptError("the pepper cipher could not be set up");
    }
    // The spare block is room for the update and final steps. Counter mode gives as many bytes as
    // it takes, so 32 bytes in give 32 out, and the truncation below drops the spare.
    QByteArray plain(cipherText.size() + kBlockLength, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int written = 0;
    int finalWritten = 0;
    if (crypto.decryptUpdate(context.get(), out, &written,
                             reinterpret_cast<const unsigned char *>(cipherText.constData()),
                             static_cast<int>(cipherText.size())) != 1 ||
        crypto.decryptFinal(context.get(), out + written, &finalWritten) != 1) {
        // The buffer may already hold part of the pepper and no Wiped owns it yet, so it is
        // cleared by hand before the throw.
        crypto.cleanse(plain.data(), static_cast<size_t>(plain.size()));
        throw CryptError("the pepper could not be deciphered");
    }
    plain.truncate(written + finalWritten);
    return plain;
}

// Counter mode does not pad, so the PKCS #7 pad is checked and removed here.
void stripPad(const LibCrypto &crypto, QByteArray &plain)
{
    // The last byte tells the pad's length, and that many bytes at the end must all hold the same
    // value. Of 32 bytes ending in ten bytes of value 10, 22 remain; a last byte of 0 or 17 is
    // refused.
    const int pad = plain.isEmpty() ? 0 : static_cast<unsigned char>(plain.back());
    bool valid = pad >= 1 && pad <= kBlockLength && pad <= plain.size();
    for (int i = 0; valid && i < pad; ++i) {
        valid = static_cast<unsigned char>(plain[plain.size() - 1 - i]) == pad;
    }
    if (!valid) {
        throw CryptError("the deciphered pepper has a bad pad");
    }
    // This must come before chop, which only shortens the array: the later wipe by Wiped covers
    // size() bytes and would miss the pad.
    crypto.cleanse(plain.data() + plain.size() - pad, static_cast<size_t>(pad));
    plain.chop(pad);
}

// What the worker hands back: the hash, or the text of the error (it must not throw across the pool).
struct HashOutcome {
    QString hash;
    // Empty means success, so a failure has to set a text here.
    QString error;
};

// The future is taken by value so that the coroutine owns it across the suspension.
QCoro::Task<QString> awaitHash(QFuture<HashOutcome> future)
{
    const HashOutcome outcome = co_await future;
    if (!outcome.error.isEmpty()) {
        throw CryptError(outcome.error.toStdString());
    }
    co_return outcome.hash;
}

} // namespace

EasyCrypt::EasyCrypt() : EasyCrypt(BuildSettings::pepperKeyText(), BuildSettings::encryptedPepper()) {}

// Neither text is checked here; a bad one makes the first call that needs the pepper throw.
EasyCrypt::EasyCrypt(QString keyText, QString encryptedPepper)
    : _keyText(std::move(keyText)), _encryptedPepper(std::move(encryptedPepper))
{}

QByteArray EasyCrypt::pepperBytes() const
{
    const LibCrypto &crypto = LibCrypto::instance();
    Wiped key(crypto, asciiKey(_keyText));
    // Strict decoding: without this option Qt would skip invalid characters and decode the rest.
    const auto decoded =
        QByteArray::fromBase64Encoding(_encryptedPepper.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 32 bytes with a pad of 1 to 16 leave a pepper of 16 to 31 bytes.
    if (!decoded || decoded.decoded.size() != kCipherLength) {
        throw CryptError("the enciphered pepper is not 32 bytes of Base64");
    }
    Wiped plain(crypto, decipher(crypto, key.bytes(), decoded.decoded));
    stripPad(crypto, plain.bytes());
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded only to check the encoding. The conversion runs on this assignment, so hasError()
    // means something only after it, and the text is overwritten before the check so that the
    // throwing path clears it too.
    QString text = utf8(plain.bytes());
    text.fill(u'\0');
    if (utf8.hasError()) {
        throw CryptError("the deciphered pepper is not UTF-8 text");
    }
    // Moves the bytes out and leaves the wrapper empty, so its destructor wipes nothing and the
    // caller takes over the wiping.
    return std::exchange(plain.bytes(), {});
}

QString EasyCrypt::decrypt() const
{
    Wiped pepper(LibCrypto::instance(), pepperBytes());
    return QString::fromUtf8(pepper.bytes());
}

QString EasyCrypt::computeHash(const QString &password, const QString &salt) const
{
    const LibCrypto &crypto = LibCrypto::instance();
    Wiped pepper(crypto, pepperBytes());
    // The order is part of the scheme: password bytes first, then the pepper, with nothing between
    // them.
    Wiped input(crypto, password.toUtf8() + pepper.bytes());
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray derived(kHashLength, '\0');
    if (crypto.pbkdf2HmacSha(input.bytes().constData(), static_cast<int>(input.bytes().size()),
                             reinterpret_cast<const unsigned char *>(saltBytes.constData()),
                             static_cast<int>(saltBytes.size()), kIterations, crypto.sha256(), kHashLength,
                             reinterpret_cast<unsigned char *>(derived.data())) != 1) {
        throw CryptError("the password hash could not be derived");
    }
    // 32 bytes become 44 Base64 characters, the last one a padding sign.
    return QString::fromLatin1(derived.toBase64());
}

// This is a plain function, not a coroutine, so the returned task holds no reference to this
// object, which may be gone before the hash is ready.
QCoro::Task<QString> EasyCrypt::generatePasswordHash(QString password, QString salt) const
{
    // The worker gets its own copy and touches nothing else; the future is made before any suspension.
    QFuture<HashOutcome> future =
        QtConcurrent::run([crypt = *this, password = std::move(password), salt = std::move(salt)]() noexcept {
            HashOutcome outcome;
            try {
                outcome.hash = crypt.computeHash(password, salt);
            } catch (const CryptError &error) {
                outcome.error = QString::fromUtf8(error.what());
            } catch (...) {
                outcome.error = u"the password hash could not be computed"_s;
            }
            // The pool's thread ends on its own, possibly after the program has cleaned libcrypto up at exit,
            // and then nothing frees the thread's libcrypto state (its error queue): free it here, after a
            // failed hash as well.
            try {
                LibCrypto::instance().threadStop();
            } catch (const CryptError &) {
                // The library did not load, so the thread holds none of its state.
            }
            return outcome;
        });
    return awaitHash(std::move(future));
}

bool EasyCrypt::hashesEqual(const QString &a, const QString &b)
{
    const LibCrypto &crypto = LibCrypto::instance();
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    // The comparison below reads the same number of bytes from both sides, so the lengths must
    // agree first.
    if (left.size() != right.size()) {
        return false;
    }
    return crypto.memcmp(left.constData(), right.constData(), static_cast<size_t>(left.size())) == 0;
}

} // namespace hv
