/*
 * Runs performMigrationIfNeeded against a local database and the stored preferences and checks
 * what it leaves behind. Each test starts from a new fixture and container, seeds points or
 * preference keys, awaits the migration and reads both stores back. The stored kDbVersion picks
 * the path: with none, the points are kept, the change time is emptied and 1.0.2 is stored; with
 * 1.0.2 or an unknown version, both keys stay as they were. The last test holds a pull open to pin
 * the order between a pull and two overlapping migrations.
 */
#include <memory>
#include <optional>

#include <QTest>

#include "common/constant/preference_key.h"
#include "model/local_db/isar_provider.h"
#include "state/app_directory_provider.h"
#include "state/change_list_gate.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "ui/common/provider/migration_provider.h"

using namespace Qt::StringLiterals;
using hv::SharedPreference;
using hv::test::awaitTask;
namespace Key = hv::PreferenceKey;

namespace {

// Names follow the ids, so a count of 250 ends with id 250 and the name RP250, which the first
// test looks for in the last row.
void putPoints(hv::WriteTxn &txn, int count)
{
    QList<std::shared_ptr<hv::RendezvousPoint>> points;
    for (int id = 1; id <= count; ++id) {
        points.append(std::make_shared<hv::RendezvousPoint>(
            hv::RendezvousPoint{.rendezvousPointId = id, .rendezvousPointName = u"RP%1"_s.arg(id)}));
    }
    txn.collection(hv::rendezvousPointSchema()).putAll(points);
}

// No sort is asked for, so a test that looks at the last point relies on the order findAll gives
// by itself.
QList<std::shared_ptr<hv::RendezvousPoint>> readPoints(hv::ReadTxn &txn)
{
    return txn.collection(hv::rendezvousPointSchema()).query().findAll();
}

// The optional keeps a key that was never written apart from one that holds an empty string; the
// tests below need that difference.
std::optional<QString> stored(QStringView key)
{
    return SharedPreference::getString(key);
}

} // namespace

class TestMigration final : public QObject
{
    Q_OBJECT

private:
    // Declared before the container built on it, so it is also destroyed after it.
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<hv::ProviderContainer> _container;

    std::shared_ptr<hv::LocalDb> database() { return hv::test::awaitProvider(*_container, hv::isarProvider); }

private slots:
    void init()
    {
        _app.emplace();
        // The fixture has to exist by now, because its support directory becomes the value of
        // appDirectoryProvider.
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::appDirectoryProvider.overrideWithValue(_app->directories()->applicationSupport())});
    }

    void cleanup()
    {
        // The container goes first, while the fixture whose directory it was given still stands.
        _container.reset();
        _app.reset();
    }

    void theFirstVersionWritesEveryPointBackAndEmptiesTheChangeTime()
    {
        awaitTask(database()->write(&putPoints, 250));
        awaitTask(SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"2025-01-01"_s));

        // This test stores no kDbVersion, and that absence is what marks the first version.
        awaitTask(hv::performMigrationIfNeeded(*_container));

        const QList<std::shared_ptr<hv::RendezvousPoint>> points = awaitTask(database()->read(&readPoints));
        QCOMPARE(points.size(), 250);
        QCOMPARE(points.last()->rendezvousPointName, std::optional<QString>(u"RP250"_s));
        // Expects a present but empty value: a removed key would fail here just as the old
        // 2025-01-01 would.
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(QString()));
        QCOMPARE(stored(Key::kDbVersion), std::optional<QString>(u"1.0.2"_s));
    }

    void otherVersionsChangeNothing_data()
    {
        QTest::addColumn<QString>("version");
        // Serves twice: as the line the migration must print and, in the throwing row, as the
        // exact text of the exception.
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("throws");
        QTest::newRow("current") << u"1.0.2"_s << u"No need migration"_s << false;
        QTest::newRow("unknown") << u"2.0.0"_s << u"Unknown version: 2.0.0"_s << true;
    }

    void otherVersionsChangeNothing()
    {
        QFETCH(QString, version);
        QFETCH(QString, logged);
        QFETCH(bool, throws);
        awaitTask(SharedPreference::setString(Key::kDbVersion, version));
        awaitTask(SharedPreference::setString(Key::kRendezvousPointUpdatedAt, u"t0"_s));
        hv::test::DebugPrintCapture capture;

        bool thrown = false;
        try {
            awaitTask(hv::performMigrationIfNeeded(*_container));
        } catch (const std::exception &error) {
            thrown = true;
            QCOMPARE(QString::fromUtf8(error.what()), logged);
        }
        // The check inside the catch block does not run when nothing is thrown, so a missing
        // exception shows up only here.
        QCOMPARE(thrown, throws);
        QCOMPARE(capture.lines().filter(logged).size(), 1);
        QCOMPARE(stored(Key::kDbVersion), std::optional<QString>(version));
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(u"t0"_s));
    }

    // A pull on its way keeps its turn: its time is stored first and then emptied; a second check waits for
    // the first and finds the current version.
    void theMigrationFollowsAPullInFlightAndCallsRunOneAfterTheOther()
    {
        awaitTask(database()->write(&putPoints, 3));
        const std::shared_ptr<hv::ChangeListGate> gate = _container->read(hv::changeListGateProvider);
        hv::ChangeListPull pull = awaitTask(gate->acquire(Key::kRendezvousPointUpdatedAt));
        hv::test::DebugPrintCapture capture;

        // QCoro tasks start at the call, so both migrations are under way before either is
        // awaited.
        QCoro::Task<> first = hv::performMigrationIfNeeded(*_container);
        QCoro::Task<> second = hv::performMigrationIfNeeded(*_container);
        // Runs the event loop for a while, so that a migration that did not wait for the pull
        // would get the chance to finish and fail the next two checks.
        QTest::qWait(50);
        QVERIFY(!first.isReady());
        QVERIFY(!stored(Key::kDbVersion).has_value());

        awaitTask(pull.advance(u"pulled"_s));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(stored(Key::kRendezvousPointUpdatedAt), std::optional<QString>(QString()));
        QCOMPARE(stored(Key::kDbVersion), std::optional<QString>(u"1.0.2"_s));
        // Exactly one such line means one call migrated and the other found nothing to do; two
        // lines would mean that neither migrated.
        QCOMPARE(capture.lines().filter(u"No need migration"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
