/*
 * Tests EmergencyUsersService, which checks logins against locally stored users and replaces those
 * users with a fetched list. The service runs against a real database in a temporary folder, while
 * the fetch and the password hash are fakes steered through the global script. init() builds the
 * container, opens the database and stores four users; the tests then call getUser() or sync() and
 * compare the result, the salts left in the database and whether the provider still exists. Gates
 * hold the fetch or the opening of the database, so that a test can look at or dispose the service
 * midway.
 */
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "model/local_db/emergency_users_service.h"
#include "model/local_db/isar_provider.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"

using namespace Qt::StringLiterals;
using hv::EmergencyUser;
using hv::EmergencyUsersService;
using hv::LocalDb;
using hv::Ref;
using hv::test::awaitProvider;
using hv::test::awaitTask;

namespace {

using Users = QList<std::shared_ptr<EmergencyUser>>;
using Reply = hv::Result<Users>;

// What the fakes answer and count; one per test.
struct Script {
    // Must be set before the gate opens, unless undecodable is set; fakeFetch dereferences it
    // unchecked.
    std::optional<Reply> reply;
    bool undecodable = false;
    // Holds the reply back until the test opens it.
    hv::test::Gate replyGate;
    int fetches = 0;
    QStringList hashed; // the salts, in the order they were hashed
};
// The fakes are plain functions without state of their own, so they reach the running test's
// Script through this pointer. It is valid from init() to cleanup().
Script *script = nullptr;

QCoro::Task<Reply> fakeFetch()
{
    // Counted before the wait, so that a request still held at the gate shows up too.
    ++script->fetches;
    co_await script->replyGate;
    if (script->undecodable) {
        // Thrown inside the coroutine, so it surfaces where the service awaits the fetch.
        throw std::runtime_error("the reply does not decode");
    }
    co_return *script->reply;
}

// Skips the 100,000 iterations: the "hash" shows its inputs.
QCoro::Task<QString> fakeHash(QString password, QString salt)
{
    script->hashed.append(salt);
    // Has to match the form in which user() builds passwordHash: "right-pw" with salt "s1" gives
    // "right-pw/s1" in both.
    co_return password + u'/' + salt;
}

// With autoDispose the provider goes away once nothing uses it, which the sync tests rely on.
constexpr hv::Provider<std::shared_ptr<EmergencyUsersService>> serviceProvider{
    [](Ref ref) { return std::make_shared<EmergencyUsersService>(ref, &fakeFetch, &fakeHash); },
    hv::ProviderLifetime::autoDispose};

// Takes the plain password and stores it in fakeHash's form, so a login with that password
// matches.
std::shared_ptr<EmergencyUser> user(QString companyId, QString userId, QString salt, QString password)
{
    return std::make_shared<EmergencyUser>(EmergencyUser{.userId = std::move(userId),
                                                         .companyId = std::move(companyId),
                                                         .role = u"heli_emergency"_s,
                                                         .salt = salt,
                                                         .passwordHash = password + u'/' + salt});
}

// A status of 0 means that no reply arrived, as with a lost connection; another value adds a reply
// with that status.
hv::Failure failure(hv::TransportErrorKind kind, int status = 0)
{
    std::optional<hv::TransportReply> reply;
    if (status != 0) {
        reply = hv::TransportReply{.statusCode = status};
    }
    return hv::Failure{std::make_shared<const hv::TransportError>(kind, reply)};
}

} // namespace

class TestEmergencyUsersService final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _script = std::make_unique<Script>();
        script = _script.get();
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
        // The override puts the database into the temporary folder, and its gate decides when that
        // folder becomes known.
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWith([this](Ref) -> QCoro::Task<QString> {
                co_await _folderGate;
                co_return _folder->path();
            })});
        // Opened before the database is awaited, because the database waits for the folder.
        _folderGate.open();
        _db = awaitProvider(*_container, hv::isarProvider);
        // Both "twin" users share company and user ID and differ in salt and password, which makes
        // the order of the checks visible.
        store({user(u"C1"_s, u"pilot"_s, u"s1"_s, u"right-pw"_s), user(u"C1"_s, u"other"_s, u"s2"_s, u"pw2"_s),
               user(u"C1"_s, u"twin"_s, u"s3"_s, u"first"_s), user(u"C1"_s, u"twin"_s, u"s4"_s, u"second"_s)});
    }

    void cleanup()
    {
        // The test's own hold on the database goes first, then the container; script is cleared
        // last, so it stays valid while the container is torn down.
        _db.reset();
        _container.reset();
        script = nullptr;
    }

    void getUser_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        // Empty when no user may be found.
        QTest::addColumn<QString>("foundSalt");
        // Shows which candidates were tried: none when the IDs match nobody, since the lookup
        // respects case.
        QTest::addColumn<QStringList>("hashed");
        QTest::newRow("exact match") << u"C1"_s << u"pilot"_s << u"right-pw"_s << u"s1"_s << QStringList{u"s1"_s};
        QTest::newRow("user ID in another case")
            << u"C1"_s << u"Pilot"_s << u"right-pw"_s << QString() << QStringList();
        QTest::newRow("company ID in another case")
            << u"c1"_s << u"pilot"_s << u"right-pw"_s << QString() << QStringList();
        // The user is found and hashed once, but "wrong/s1" differs from the stored "right-pw/s1".
        QTest::newRow("wrong password") << u"C1"_s << u"pilot"_s << u"wrong"_s << QString() << QStringList{u"s1"_s};
        QTest::newRow("duplicates, first matches")
            << u"C1"_s << u"twin"_s << u"first"_s << u"s3"_s << QStringList{u"s3"_s};
        // "second/s3" does not equal "first/s3", so the search goes on to s4, where "second/s4"
        // matches.
        QTest::newRow("duplicates in id order")
            << u"C1"_s << u"twin"_s << u"second"_s << u"s4"_s << QStringList{u"s3"_s, u"s4"_s};
    }

    void getUser()
    {
        QFETCH(QString, companyId);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(QString, foundSalt);
        QFETCH(QStringList, hashed);
        // This listener keeps the autoDispose provider alive while getUser() is awaited.
        const auto keep = _container->listen(serviceProvider, [](const auto &, const auto &) {});
        const auto service = _container->read(serviceProvider);
        const std::shared_ptr<EmergencyUser> found = awaitTask(service->getUser(companyId, userId, password));
        QCOMPARE(found ? found->salt : QString(), foundSalt);
        QCOMPARE(script->hashed, hashed);
    }

    void sync_data()
    {
        QTest::addColumn<std::optional<Reply>>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expectedSalts");
        const QStringList unchanged{u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s};
        // The stored users belong to C1 and the new ones to C2: the whole collection is replaced,
        // not just one company's part.
        QTest::newRow("success replaces")
            << std::optional<Reply>(hv::Success<Users>{
                   {user(u"C2"_s, u"new"_s, u"n1"_s, u"pw"_s), user(u"C2"_s, u"new2"_s, u"n2"_s, u"pw"_s)}})
            << true << QStringList{u"n1"_s, u"n2"_s};
        // An empty list is a valid answer and clears the collection.
        QTest::newRow("empty list empties") << std::optional<Reply>(hv::Success<Users>{}) << true << QStringList();
        // Cancelling counts as success for the caller although nothing is stored.
        QTest::newRow("cancelled") << std::optional<Reply>(failure(hv::TransportErrorKind::cancelled)) << true
                                   << unchanged;
        QTest::newRow("server error") << std::optional<Reply>(failure(hv::TransportErrorKind::badResponse, 500))
                                      << false << unchanged;
        QTest::newRow("no connection") << std::optional<Reply>(failure(hv::TransportErrorKind::connectionError))
                                       << false << unchanged;
    }

    void sync()
    {
        QFETCH(std::optional<Reply>, reply);
        QFETCH(bool, result);
        QFETCH(QStringList, expectedSalts);
        script->reply = reply;
        const auto service = _container->read(serviceProvider);
        bool done = false;
        bool synced = false;
        // Runs up to the closed reply gate and then returns here, with done still false.
        runSync(service, done, synced);
        // Nobody listens: the sync alone keeps the provider while the request runs.
        QCoreApplication::processEvents();
        QVERIFY(_container->exists(serviceProvider));
        // From here the fetch can finish; the wait below runs the event loop until the sync has
        // ended.
        script->replyGate.open();
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QCOMPARE(synced, result);
        QCOMPARE(storedSalts(), expectedSalts);
        // Disposal needs a turn of the event loop, after which the provider must be gone.
        QCoreApplication::processEvents();
        QVERIFY(!_container->exists(serviceProvider));
    }

    void syncOfADisposedServiceGivesFalse()
    {
        // A fresh container whose database opens only when the test says so.
        _db.reset();
        // A new gate is closed again; the one init() used is already open.
        _folderGate = {};
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWith([this](Ref) -> QCoro::Task<QString> {
                co_await _folderGate;
                co_return _folder->path();
            })});
        // The reply is ready and its gate open, so a fetch made by mistake would run through and
        // be counted.
        script->reply = hv::Success<Users>{};
        script->replyGate.open();
        const auto service = _container->read(serviceProvider);
        bool done = false;
        // Starts as true, so the false checked below can only come from the sync.
        bool synced = true;
        runSync(service, done, synced);
        // Disposes the service while the database is still held back; the local pointer keeps the
        // object itself alive.
        _container->invalidate(serviceProvider);
        _folderGate.open();
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QVERIFY(!synced);
        QCOMPARE(script->fetches, 0);
        // The folder is the same as in init(), so its four users must still be there, even though
        // the prepared reply was an empty list.
        _db = awaitProvider(*_container, hv::isarProvider);
        QCOMPARE(storedSalts().size(), 4);
    }

    void undecodableReplyThrowsAndReleasesTheProvider()
    {
        script->undecodable = true;
        script->replyGate.open();
        const auto service = _container->read(serviceProvider);
        // The error passes through sync() to the caller instead of becoming false, and must still
        // release the provider.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(service->sync()));
        QCoreApplication::processEvents();
        QVERIFY(!_container->exists(serviceProvider));
        QCOMPARE(storedSalts().size(), 4);
    }

private:
    // Starts a sync without waiting for it, so the test can act in between. The service is taken
    // by value, which keeps it alive across the wait; done and synced are references and must
    // outlive the coroutine.
    static QCoro::Task<> runSync(std::shared_ptr<EmergencyUsersService> service, bool &done, bool &synced)
    {
        synced = co_await service->sync();
        done = true;
    }

    // The order of the list matters, as getUser() is expected to try duplicates in id order.
    void store(Users users)
    {
        awaitTask(_db->write(
            [](hv::WriteTxn &txn, const Users &records) { txn.collection(hv::emergencyUserSchema()).putAll(records); },
            std::move(users)));
    }

    // Salts identify the records because each test user has its own, while user IDs repeat.
    QStringList storedSalts()
    {
        const Users users = awaitTask(
            _db->read([](hv::ReadTxn &txn) { return txn.collection(hv::emergencyUserSchema()).query().findAll(); }));
        QStringList salts;
        for (const auto &u : users) {
            salts.append(u->salt);
        }
        return salts;
    }

    std::unique_ptr<Script> _script;
    std::unique_ptr<QTemporaryDir> _folder;
    // Declared before the container, so it outlives the override that awaits it.
    hv::test::Gate _folderGate;
    hv::test::FakeClock _clock;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<LocalDb> _db;
};

// Supplies the QCoreApplication whose event loop the awaited tasks and processEvents() need.
QTEST_GUILESS_MAIN(TestEmergencyUsersService)
#include "tst_emergency_users_service.moc"
