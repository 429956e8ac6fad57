#include <QCoreApplication>
#include <QTest>

#include "platform/keychain_secure_store.h"
#include "support/await_task.h"

using hv::KeychainSecureStore;
using hv::test::awaitTask;

// Runs against a real Secret Service keyring, which CTest starts on a private session bus.
class TestKeychainSecureStore final : public QObject
{
    Q_OBJECT

private slots:
    void writeReadOverwriteRemove()
    {
        KeychainSecureStore store(service());
        const QString key = QStringLiteral("access_token");
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);

        awaitTask(store.write(key, QStringLiteral("first-token")));
        QCOMPARE(awaitTask(store.read(key)), QStringLiteral("first-token"));

        awaitTask(store.write(key, QStringLiteral("second-token")));
        QCOMPARE(awaitTask(store.read(key)), QStringLiteral("second-token"));

        awaitTask(store.remove(key));
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
    }

    void missingKeyReadsAbsentAndCanBeRemoved()
    {
        KeychainSecureStore store(service());
        const QString key = QStringLiteral("never_written");
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        awaitTask(store.remove(key));
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
    }

    // Entries live per service: the program's own entries are never seen by another service.
    void servicesAreSeparate()
    {
        KeychainSecureStore first(service());
        KeychainSecureStore second(service() + u"-other");
        const QString key = QStringLiteral("access_token");
        awaitTask(first.write(key, QStringLiteral("token")));
        QCOMPARE(awaitTask(second.read(key)), std::nullopt);
        awaitTask(first.remove(key));
    }

private:
    static QString service() { return QStringLiteral("hovanta-test-%1").arg(QCoreApplication::applicationPid()); }
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
