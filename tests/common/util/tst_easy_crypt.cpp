/*
 * Checks the decryption of the stored pepper, the password hash built with it, hash comparison,
 * the loading of the cipher library and the password length rule. The encrypted pepper and the key
 * text go into an EasyCrypt; decrypt gives the pepper back, and generatePasswordHash returns a
 * task whose result or CryptError reaches the test through awaitTask. Expected values come from
 * the recipe below, made with other tools, so an error shared by both directions can't hide.
 */
#include <QTest>

#include "common/util/easy_crypt.h"
#include "common/util/lib_crypto.h"
#include "common/util/password_validator.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;
using hv::CryptError;
using hv::EasyCrypt;
using hv::test::awaitTask;

namespace {

// A key of this test only, never a deployment's. The fixture was made outside the program:
//
//   KEY=k3yTextForTheKnownAnswerFixture0
//   KEYHEX=$(printf %s "$KEY" | xxd -p -c 256); IVHEX=$(printf %s "${KEY:0:16}" | xxd -p -c 256)
//   printf 'pepper16bytes!!!\x10...\x10' | openssl enc -aes-256-ctr -nosalt -nopad -K $KEYHEX -iv $IVHEX -a -A
//   printf 'a-31-byte-pepper-for-the-tests!\x01' | openssl enc ... (same key and vector)
//   python3 -c "import hashlib, base64; print(base64.b64encode(hashlib.pbkdf2_hmac('sha256',
//       password.encode() + pepper, salt.encode(), 100000, 32)).decode())"
//
// The bad ciphertexts: the 16-byte pepper with its last pad byte 0x11; a 30-byte pepper padded 01 02; the
// 31-byte pepper padded 00; a 16-byte plain text (a ciphertext that is not 32 bytes).
constexpr QStringView kKeyText = u"k3yTextForTheKnownAnswerFixture0";
// Both peppers encrypt to 32 bytes. Counter mode adds no padding of its own, so the pad is part of
// the plain text and has to be checked and removed after decryption.
constexpr QStringView kPepper16 = u"bu6ENx0enzPNHPbPs0gIVRhlkTFNYUxDd9CQ4Ft+ijk=";
constexpr QStringView kPepper31 = u"f6bHdlUO13HKSPLPsBlMBiUT7lNwBTQ2SrTlgz8duyg=";

// Rows that test the pepper use the default key; the bad-key rows pass their own.
EasyCrypt crypt(QStringView encryptedPepper, QStringView keyText = kKeyText)
{
    return EasyCrypt(keyText.toString(), encryptedPepper.toString());
}

} // namespace

class TestEasyCrypt final : public QObject
{
    Q_OBJECT

private slots:
    void decryptsThePepper_data()
    {
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<QString>("pepper");
        // A pepper that already fills a block still gets a full block of 16 pad bytes, each 0x10.
        // The 31-byte pepper needs a single 0x01 to reach the same 32 bytes.
        QTest::newRow("16 bytes, a full block of pad") << kPepper16.toString() << u"pepper16bytes!!!"_s;
        QTest::newRow("31 bytes, one byte of pad") << kPepper31.toString() << u"a-31-byte-pepper-for-the-tests!"_s;
    }

    void decryptsThePepper()
    {
        QFETCH(QString, encrypted);
        QFETCH(QString, pepper);
        QCOMPARE(crypt(encrypted).decrypt(), pepper);
    }

    void knownAnswers_data()
    {
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("hash");
        QTest::newRow("ascii, 16-byte pepper") << kPepper16.toString() << u"Passw0rd"_s << u"salt-0001"_s
                                               << u"tTZXTc6JXuB3ub77GGCZH3VzZsZiDmFoY4cvYopfOEk="_s;
        QTest::newRow("ascii, 31-byte pepper") << kPepper31.toString() << u"Passw0rd"_s << u"salt-0001"_s
                                               << u"FEt0N2po1he4gMxfs32fxWgNB0jaCVYlXgmbNGe26iY="_s;
        // The password is hashed as its plain UTF-8 bytes, so characters with a meaning in URLs
        // must not be escaped on the way.
        QTest::newRow("plus and ampersand") << kPepper16.toString() << u"Ab1+&=%"_s << u"salt-0001"_s
                                            << u"OOJtW4nPLcggsAkYTdn27WQqPnZWWFiBNjZZr5PAxXE="_s;
        QTest::newRow("japanese password") << kPepper31.toString() << u"パスワード123"_s << u"salt-0002"_s
                                           << u"V7Xv3S8Uy+dDTiIIoGtF5aU/bCakRgs68GP6csG+CY4="_s;
        // The salt is used as text and is not decoded first, so it may hold any characters.
        QTest::newRow("non-ascii salt taken as its UTF-8") << kPepper16.toString() << u"Passw0rd"_s << u"塩ソルト"_s
                                                           << u"fZ3s80MrlE142Szjpwi8hwZHr1AJ6eB4RkcRH6xfht0="_s;
        // Hashing does not refuse an empty password; the length rule is a separate check.
        QTest::newRow("empty password") << kPepper31.toString() << QString() << u"salt-0003"_s
                                        << u"BPgpJ/FZlRc0PseibJvI6ro6Idw1dTT7iKCXSeoEXug="_s;
    }

    void knownAnswers()
    {
        QFETCH(QString, encrypted);
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(QString, hash);
        const QString computed = awaitTask(crypt(encrypted).generatePasswordHash(password, salt));
        // The 32-byte hash in Base64 is 44 characters, padding included.
        QCOMPARE(computed.size(), 44);
        QCOMPARE(computed, hash);
    }

    // Each row breaks one thing and keeps the other argument valid, so the error can be traced to
    // it.
    void refusesBadInputWithoutNamingIt_data()
    {
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<QString>("keyText");
        const QString key = kKeyText.toString();
        QTest::newRow("pad byte out of range") << u"bu6ENx0enzPNHPbPs0gIVRhlkTFNYUxDd9CQ4Ft+ijg="_s << key;
        QTest::newRow("pad bytes differ") << u"f6bHd1UO13HKSPLPsBlMBiUT7lNwBTQ2SrTlgz9Pmys="_s << key;
        QTest::newRow("zero pad byte") << u"f6bHdlUO13HKSPLPsBlMBiUT7lNwBTQ2SrTlgz8duyk="_s << key;
        QTest::newRow("ciphertext of 16 bytes") << u"bu6ENx0enzPNHPbPs0gIdQ=="_s << key;
        // Valid Base64 and a whole number of blocks, so the length of 48 bytes alone is already
        // grounds for refusal.
        QTest::newRow("ciphertext of 48 bytes") << QString::fromLatin1(QByteArray(48, 'x').toBase64()) << key;
        // The first two characters are replaced, keeping the length at 44. Qt's default Base64
        // decoding skips illegal characters, so the refusal can't rest on that default.
        QTest::newRow("not base64") << u"!!"_s + kPepper16.toString().mid(2) << key;
        QTest::newRow("key of 31 characters") << kPepper16.toString() << key.chopped(1);
        // Still 32 characters, but é takes two bytes in UTF-8, so counting characters alone would
        // not catch it.
        QTest::newRow("key not ascii") << kPepper16.toString() << key.chopped(1) + u"é";
    }

    void refusesBadInputWithoutNamingIt()
    {
        QFETCH(QString, encrypted);
        QFETCH(QString, keyText);
        // Built outside the try block: the constructor is expected to accept bad input, and the
        // error comes when the pepper is decrypted.
        const EasyCrypt subject = crypt(encrypted, keyText);
        try {
            (void)subject.decrypt();
            QFAIL("decrypt accepted a bad pepper");
        } catch (const CryptError &error) {
            const QString text = QString::fromUtf8(error.what());
            // The error text may end up in logs or dialogs, so key, ciphertext and decrypted text
            // must stay out of it. Rows need non-empty values here, as contains() is true for an
            // empty text.
            QVERIFY(!text.contains(keyText));
            QVERIFY(!text.contains(encrypted));
            QVERIFY(!text.contains(u"pepper16"));
        }
        // The worker hands the same error back to the awaiting side.
        QVERIFY_THROWS_EXCEPTION(CryptError, awaitTask(subject.generatePasswordHash(u"Passw0rd"_s, u"salt"_s)));
    }

    void comparesHashes_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        const QString hash = u"tTZXTc6JXuB3ub77GGCZH3VzZsZiDmFoY4cvYopfOEk="_s;
        QTest::newRow("same") << hash << hash << true;
        // Dropping the last two characters and adding A= changes the final character before the
        // padding and keeps the length at 44.
        QTest::newRow("last character differs") << hash << hash.chopped(2) + u"A=" << false;
        QTest::newRow("prefix") << hash << hash.chopped(1) << false;
        QTest::newRow("empty against hash") << QString() << hash << false;
        // Two empty texts are equal like any other pair; the comparison gives an empty hash no
        // special meaning.
        QTest::newRow("both empty") << QString() << QString() << true;
    }

    void comparesHashes()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(EasyCrypt::hashesEqual(a, b), equal);
    }

    void cipherLibraryFailsByName_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing") << u"hv-no-such-cipher-library"_s << 3 << u"hv-no-such-cipher-library"_s;
#ifdef Q_OS_LINUX
        // This library can be loaded, as the test itself runs on it, but it has no cipher
        // functions. The failure therefore comes from looking up the function, and the message has
        // to name the one that is missing.
        QTest::newRow("without the functions") << u"Qt6Core"_s << 6 << u"lacks OPENSSL_cleanse"_s;
#endif
    }

    void cipherLibraryFailsByName()
    {
        QFETCH(QString, library);
        QFETCH(int, version);
        QFETCH(QString, named);
        try {
            (void)hv::LibCrypto::load(library, version);
            QFAIL("a library without the cipher functions was taken");
        } catch (const CryptError &error) {
            // The second argument prints the real message when the expected name is not in it.
            QVERIFY2(QString::fromUtf8(error.what()).contains(named), error.what());
        }
    }

    void passwordLength_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::newRow("7 characters") << u"abcdefg"_s << false;
        QTest::newRow("8 characters") << u"abcdefgh"_s << true;
        // Length is counted in characters, not bytes: these 8 take 24 bytes in UTF-8.
        QTest::newRow("8 japanese characters") << u"あいうえおかきく"_s << true;
        QTest::newRow("empty") << QString() << false;
    }

    void passwordLength()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QCOMPARE(hv::PasswordValidator::isValidPasswordLength(input), valid);
    }
};

QTEST_GUILESS_MAIN(TestEasyCrypt)
#include "tst_easy_crypt.moc"
