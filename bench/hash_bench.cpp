// One offline-login password hash through EasyCrypt, awaited on its worker as the offline login does, against
// the openssl command deriving the same PBKDF2 bytes (process start included). The bench enciphers a pepper
// of its own under a key of its own; the build-time settings are never used here.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <openssl/evp.h>
#include <qcoro/qcorotask.h>

#include "common/util/easy_crypt.h"

using namespace Qt::StringLiterals;

namespace {

// The number of timed runs. Both loops count from 0 to this value inclusive, so each side hashes
// eight times and keeps seven samples.
constexpr int kRuns = 7;
constexpr auto kKeyText = "benchKeyText-0123456789abcdefXYZ"; // 32 ASCII characters
constexpr auto kPepper = "bench-pepper-of-24-bytes";
// Holds non-ASCII characters, as the salt does, so the hashes agree only if both sides encode the
// text to the same bytes.
const QString kPassword = u"Passw0rd+&漢字"_s;
const QString kSalt = u"bench-salt-ソルト"_s;

// The pepper PKCS #7-padded to 32 bytes and enciphered with AES-256-CTR, as the deployment's value is made.
QString encipheredPepper()
{
    QByteArray plain(kPepper);
    // The 24-byte pepper gets 8 bytes of value 8. The formula fits peppers of up to 31 bytes,
    // since the result must come to exactly 32.
    const char pad = static_cast<char>(32 - plain.size());
    plain.append(QByteArray(pad, pad));
    const auto *key = reinterpret_cast<const unsigned char *>(kKeyText);
    // Counter mode gives as many bytes as it takes, so a buffer of the plain text's size is
    // enough.
    QByteArray cipher(plain.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    // The key text is passed twice: all 32 bytes as the key and its first 16 as the initial
    // counter block, so deciphering has to start from the same block. The chain stops at the first
    // failing step, and a null context never reaches the calls after it.
    const bool ok =
        context != nullptr && EVP_EncryptInit_ex(context, EVP_aes_256_ctr(), nullptr, key, key) == 1 &&
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(cipher.data()) + written, &finalWritten) == 1;
    EVP_CIPHER_CTX_free(context);
    // An empty text reports failure; runBench tests for it before it builds the EasyCrypt object.
    if (!ok || written + finalWritten != 32) {
        return {};
    }
    return QString::fromLatin1(cipher.toBase64());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The openssl command's 32 bytes in Base64, or an empty text when it failed.
QString baselineHash(const QString &openssl)
{
    // The password's UTF-8 bytes followed directly by the plain pepper form the PBKDF2 password.
    // Changing the order or the encoding would give a different hash.
    const QByteArray pass = kPassword.toUtf8() + QByteArray(kPepper);
    // Password and salt go over as hexadecimal, so neither the locale nor special characters can
    // alter their bytes on the command line. The key length, digest and iteration count must equal
    // the project's, or the final comparison fails.
    const QStringList arguments{u"kdf"_s,
                                u"-keylen"_s,
                                u"32"_s,
                                u"-kdfopt"_s,
                                u"digest:SHA256"_s,
                                u"-kdfopt"_s,
                                u"hexpass:"_s + QString::fromLatin1(pass.toHex()),
                                u"-kdfopt"_s,
                                u"hexsalt:"_s + QString::fromLatin1(kSalt.toUtf8().toHex()),
                                u"-kdfopt"_s,
                                u"iter:100000"_s,
                                u"-binary"_s,
                                u"PBKDF2"_s};
    QProcess process;
    process.start(openssl, arguments);
    // Also fails when the process never started. The limit is 60 seconds, and the exit code is
    // read only after a normal end.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return {};
    }
    const QByteArray bytes = process.readAllStandardOutput();
    // Any other length counts as a failure, so that an error text or a cut output is not taken for
    // a hash.
    return bytes.size() == 32 ? QString::fromLatin1(bytes.toBase64()) : QString();
}

QCoro::Task<int> runBench()
{
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty()) {
        std::fprintf(stderr, "bench: the openssl command is missing (tools/setup installs it)\n");
        co_return 1;
    }
    const QString enciphered = encipheredPepper();
    if (enciphered.isEmpty()) {
        std::fprintf(stderr, "bench: the bench pepper could not be enciphered\n");
        co_return 1;
    }
    // This side gets the enciphered pepper while openssl gets the plain one, so equal hashes also
    // show that the pepper was deciphered correctly.
    const hv::EasyCrypt crypt(QString::fromLatin1(kKeyText), enciphered);

    QString projectHash;
    std::vector<double> projectTimes;
    for (int run = 0; run <= kRuns; ++run) { // run 0 is the warm-up
        QElapsedTimer timer;
        timer.start();
        // The time runs until this coroutine resumes, so it includes the way to the worker and
        // back through the event loop.
        projectHash = co_await crypt.generatePasswordHash(kPassword, kSalt);
        if (run > 0) {
            projectTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }

    QString opensslHash;
    std::vector<double> baselineTimes;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Blocks the thread until the command ends. No project hash is pending by now, so nothing
        // else is held up.
        opensslHash = baselineHash(openssl);
        if (opensslHash.isEmpty()) {
            std::fprintf(stderr, "bench: the openssl kdf command failed\n");
            co_return 1;
        }
        if (run > 0) {
            baselineTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }

    // Compares the Base64 texts of the last run on each side. No ratio is printed unless both
    // derived the same bytes.
    if (opensslHash != projectHash) {
        std::fprintf(stderr, "bench: the project's hash differs from openssl's\n");
        co_return 1;
    }
    const double project = median(projectTimes);
    const double baseline = median(baselineTimes);
    std::printf("bench: offline-login-hash project=%.1fms baseline=%.1fms ratio=%.2f\n", project, baseline,
                project / baseline);
    co_return 0;
}

// Turns the outcome of runBench into the end of the event loop. Exceptions are caught here because
// the exit call must be reached in any case; otherwise main would wait in exec for ever. The
// referenced exit code belongs to main, which stays in exec until then.
QCoro::Task<> drive(int &exitCode)
{
    try {
        exitCode = co_await runBench();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        exitCode = 1;
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int exitCode = 1;
    // Starts the work from within the running loop, since an exit call made before exec would have
    // no effect. The lambda is not itself a coroutine, so the coroutine holds a reference to
    // main's variable and not to the lambda's captures.
    QTimer::singleShot(0, &app, [&exitCode] { drive(exitCode); });
    app.exec();
    return exitCode;
}
