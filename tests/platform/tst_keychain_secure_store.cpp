#include <memory>

#include <QCoreApplication>
#include <QTest>

#include "platform/keychain_secure_store.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;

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
        const QString key = u"access_token"_s;
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);

        awaitTask(store.write(key, u"first-token"_s));
        QCOMPARE(awaitTask(store.read(key)), u"first-token"_s);

        awaitTask(store.write(key, u"second-token"_s));
        QCOMPARE(awaitTask(store.read(key)), u"second-token"_s);

        awaitTask(store.remove(key));
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
    }

    void missingKeyReadsAbsentAndCanBeRemoved()
    {
        KeychainSecureStore store(service());
        const QString key = u"never_written"_s;
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        awaitTask(store.remove(key));
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
    }

    // Entries live per service: the program's own entries are never seen by another service.
    void servicesAreSeparate()
    {
        KeychainSecureStore first(service());
        KeychainSecureStore second(service() + u"-other");
        const QString key = u"access_token"_s;
        awaitTask(first.write(key, u"token"_s));
        QCOMPARE(awaitTask(second.read(key)), std::nullopt);
        awaitTask(first.remove(key));
    }

    // The jobs run on the program's keychain thread, not on the store: an operation outlives its store.
    void operationOutlivesItsStore()
    {
        const QString key = u"access_token"_s;
        auto store = std::make_unique<KeychainSecureStore>(service());
        awaitTask(store->write(key, u"token"_s));
        QCoro::Task<std::optional<QString>> reading = store->read(key);
        QCoro::Task<> removing = store->remove(key);
        store.reset();
        QCOMPARE(awaitTask(std::move(reading)), u"token"_s);
        awaitTask(std::move(removing));
        QCOMPARE(awaitTask(KeychainSecureStore(service()).read(key)), std::nullopt);
    }

private:
    static QString service() { return u"hovanta-test-%1"_s.arg(QCoreApplication::applicationPid()); }
};

QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
