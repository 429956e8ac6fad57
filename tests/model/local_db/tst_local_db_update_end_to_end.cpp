// The update against the development server in this process, with the real store, preferences, folders and
// repositories: a periodic tick brings every kind of change in, and an update killed at its worst moments
// leaves a profile that the next update brings level with the server.
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/constant/preference_key.h"
#include "common/constant/storage_names.h"
#include "common/util/address_code.h"
#include "dev_server.h"
#include "model/entity/block1_part.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/periodic_timer_state_notifier.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/app_directory_provider.h"
#include "state/connectivity_state.h"
#include "state/local_db_run_lock.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/end_to_end_rig.h"
#include "support/fake_clock.h"
#include "ui/common/local_db/setup_local_db_notifier.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::ProviderContainer;
using hv::test::awaitTask;
namespace Key = hv::PreferenceKey;

namespace {

constexpr auto kRunLimit = 60s;
// The bytes open with the PNG signature but go on as plain text. That is enough here, because the
// file on disk is compared with the served one byte for byte and no check decodes it.
const QByteArray kNewPhoto = QByteArrayLiteral("\x89PNG\r\n\x1a\n new photo of the renamed point");
// The letter keeps this code from being read as a plain decimal number, so the test turns it into
// the store's integer id with packAddressCode before looking for it.
const QString kLetterTown = u"13201A12"_s;

// The server's records of one kind, or the store's, as ids.
using Ids = std::set<qint64>;

// Reads the ids in one read transaction and puts them in a set, so that two sides compare equal
// whatever order they came in. The schema travels as a pointer, which stays valid because
// awaitTask does not return before the read has ended.
template <class R>
Ids storedIds(const std::shared_ptr<hv::LocalDb> &db, const hv::Schema<R> &schema)
{
    const QList<qint64> ids = awaitTask(
        db->read([](hv::ReadTxn &txn, const hv::Schema<R> *s) { return txn.collection(*s).query().ids(); }, &schema));
    return {ids.begin(), ids.end()};
}

template <hv::Block1Partition P>
Ids storedBlocks(const std::shared_ptr<hv::LocalDb> &db)
{
    return storedIds(db, hv::block1PartSchema<P>());
}

// Turns a failed reply into an exception, so a request that went wrong ends the reading with its
// message and is not taken for an empty server.
template <class T>
T valueOf(const hv::Result<T> &result)
{
    if (result.isFailure()) {
        throw std::runtime_error(result.exception()->message().toStdString());
    }
    return result.value();
}

// What the server holds now, read through the program's own repositories without a change time.
struct ServerData {
    Ids points, cautions, locations, groups, town1s, town2s;
    // Indexed by the partition's enum value; compareWithServer relies on part1 being 0 and part5
    // being 4.
    std::array<Ids, 5> blocks;
};

// The accessor may return a plain number or an optional one, and both fit in the optional made
// here. A record without an id goes in as -1, so it shows up as a difference from a store that has
// no such id.
template <class List, class Id>
Ids idsOf(const List &records, Id id)
{
    Ids ids;
    for (const auto &record : records) {
        ids.insert(std::optional<qint64>(id(*record)).value_or(-1));
    }
    return ids;
}

// Asks for one kind after another and ends with an exception at the first failure. The container
// comes as a pointer and must outlive the coroutine, which uses it again after being suspended.
QCoro::Task<ServerData> readServer(ProviderContainer *container)
{
    ServerData data;
    const std::optional<QString> everything;
    const std::shared_ptr<hv::RendezvousPointRepository> points =
        container->read(hv::rendezvousPointRepositoryProvider);
    const hv::Result<hv::ApiRendezvousPoints> pointReply = co_await points->fetchRendezvousPointsDiff(everything);
    data.points = idsOf(valueOf(pointReply).rendezvousPoints.list(),
                        [](const hv::RendezvousPoint &p) { return p.rendezvousPointId; });
    const std::shared_ptr<hv::CautionRepository> cautions = container->read(hv::cautionRepositoryProvider);
    const hv::Result<hv::ApiCautions> cautionReply = co_await cautions->fetchCautionsDiff(everything);
    data.cautions = idsOf(valueOf(cautionReply).cautions.list(), [](const hv::Caution &c) { return c.cautionId; });
    const std::shared_ptr<hv::LocationRepository> locations = container->read(hv::locationRepositoryProvider);
    const hv::Result<hv::ApiLocation> locationReply = co_await locations->fetchLocationsDiff(everything);
    data.locations = idsOf(valueOf(locationReply).locations.value_or(hv::ConstList<std::shared_ptr<hv::Location>>{}),
                           [](const hv::Location &l) { return l.locationId; });
    const std::shared_ptr<hv::LocationGroupRepository> groups = container->read(hv::locationGroupRepositoryProvider);
    const hv::Result<hv::ApiLocationGroup> groupReply = co_await groups->fetchLocationGroupsDiff(everything);
    data.groups =
        idsOf(valueOf(groupReply).locationGroups.value_or(hv::ConstList<std::shared_ptr<hv::LocationGroup>>{}),
              [](const hv::LocationGroup &g) { return g.locationGroupId; });
    const std::shared_ptr<hv::Town1sRepository> town1s = container->read(hv::town1sRepositoryProvider);
    const hv::Result<hv::ApiTown1Diff> town1Reply = co_await town1s->fetchTown1sDiff(everything);
    // Towns are known by text codes, while the store keeps integer ids; addressCodeId brings both
    // sides to the same form.
    data.town1s =
        idsOf(valueOf(town1Reply).town1s.list(), [](const hv::Town1 &t) { return hv::addressCodeId(t.town1Code); });
    const std::shared_ptr<hv::Town2sRepository> town2s = container->read(hv::town2sRepositoryProvider);
    const hv::Result<hv::ApiTown2Diff> town2Reply = co_await town2s->fetchTown2sDiff(everything);
    data.town2s =
        idsOf(valueOf(town2Reply).town2s.list(), [](const hv::Town2 &t) { return hv::addressCodeId(t.town2Code); });
    const std::shared_ptr<hv::Block1sRepository> blocks = container->read(hv::block1sRepositoryProvider);
    // Follows nextPage from page 1 until a reply has none. With replies naming 2, then 3, then
    // nothing, it asks three times and gathers all three pages.
    for (std::optional<qint64> page = 1; page;) {
        const hv::Result<hv::ApiBlock1Diff> blockReply = co_await blocks->fetchBlock1sDiff(*page, everything);
        const hv::ApiBlock1Diff &reply = valueOf(blockReply);
        for (const std::shared_ptr<hv::Block1> &block : reply.block1s.list()) {
            // Blocks are sorted into partitions by their town code, not by their own. A block
            // whose town code has no partition is left out and plays no part in the comparison.
            if (const std::optional<hv::Block1Partition> partition = hv::block1PartitionOf(block->town2Code)) {
                data.blocks.at(static_cast<std::size_t>(*partition)).insert(hv::addressCodeId(block->block1Code));
            }
        }
        page = reply.nextPage;
    }
    co_return data;
}

} // namespace

// Each test, and each data row, gets its own server, folders and container from init, so the
// changes made by one are not seen by the next.
class TestLocalDbUpdateEndToEnd final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock{QDateTime::currentDateTime()};
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<hv::dev::DevServer> _server;
    QByteArray _token;
    std::unique_ptr<ProviderContainer> _container;

    std::shared_ptr<hv::LocalDb> database() { return hv::test::awaitProvider(*_container, hv::isarProvider); }

    // Applies one or more changes through the server's change endpoint; the reply's ids.
    QJsonArray change(const QJsonValue &operations)
    {
        const QByteArray body = QJsonDocument(operations.isArray() ? QJsonDocument(operations.toArray())
                                                                   : QJsonDocument(operations.toObject()))
                                    .toJson(QJsonDocument::Compact);
        const std::optional<QByteArray> reply = awaitTask(hv::test::send(
            QByteArrayLiteral("POST"), QUrl(_server->gatewayOrigin().toString() + u"/_dev/changes"_s), body));
        if (!reply) {
            // QVERIFY cannot be used in a function that returns a value, and going on without the
            // change would make the later checks meaningless, so the whole program stops here.
            qFatal("the change endpoint refused the change");
        }
        return QJsonDocument::fromJson(*reply).object().value(u"results"_s).toArray();
    }

    // Adds a rule that makes the server stall on a path. The query goes into the rule only when
    // given, so without one the path alone decides.
    void stallOn(const QString &path, const QString &query = {})
    {
        QJsonObject rule{{u"path"_s, path}, {u"action"_s, u"stall"_s}};
        if (!query.isEmpty()) {
            rule.insert(u"query"_s, query);
        }
        QString error;
        _server->faults().add(*hv::dev::FaultRule::fromJson(rule, &error));
    }

    // The path has to match exactly, the query only in part. The default empty query is contained
    // in any query, so it accepts a request to the path whatever its query.
    bool requested(const QByteArray &path, const QByteArray &query = {}) const
    {
        return std::ranges::any_of(_server->requests(), [&](const hv::dev::LoggedRequest &request) {
            return request.path == path && request.query.contains(query);
        });
    }

    // The changes every test brings in: a point renamed with a new photo, a caution deleted, blocks added
    // and a letter-coded town deleted. Returns the renamed point's id.
    qint64 changeEverything(const std::shared_ptr<hv::LocalDb> &db, int newBlocks)
    {
        // begin() gives the smallest id, so the choice is the same for the same data. The store
        // must already hold a point and a caution.
        const qint64 pointId = *storedIds(db, hv::rendezvousPointSchema()).begin();
        const qint64 cautionId = *storedIds(db, hv::cautionSchema()).begin();
        // All changes go out in one request. The photo's owner is the renamed point, so an update
        // has to apply the new name and the new file together. The block count is the caller's: 1
        // is enough for the tick test, while 12000 spreads the changes over several pages.
        change(QJsonArray{
            QJsonObject{{u"kind"_s, u"rendezvousPoints"_s},
                        {u"op"_s, u"put"_s},
                        {u"records"_s, QJsonArray{QJsonObject{{u"rendezvousPointId"_s, pointId},
                                                              {u"rendezvousPointName"_s, u"改名した地点"_s}}}}},
            QJsonObject{
                {u"kind"_s, u"rendezvousPointImages"_s},
                {u"op"_s, u"put"_s},
                {u"records"_s, QJsonArray{QJsonObject{{u"ownerId"_s, pointId},
                                                      {u"fileId"_s, u"renamed-photo"_s},
                                                      {u"fileName"_s, u"新しい写真.png"_s},
                                                      {u"base64"_s, QString::fromLatin1(kNewPhoto.toBase64())}}}}},
            QJsonObject{{u"kind"_s, u"cautions"_s}, {u"op"_s, u"delete"_s}, {u"ids"_s, QJsonArray{cautionId}}},
            QJsonObject{{u"kind"_s, u"town1s"_s}, {u"op"_s, u"delete"_s}, {u"ids"_s, QJsonArray{kLetterTown}}},
            QJsonObject{{u"kind"_s, u"block1s"_s}, {u"op"_s, u"generate"_s}, {u"count"_s, newBlocks}}});
        return pointId;
    }

    // The local copy equals the server's: records of every kind, blocks per partition, attachment files.
    void compareWithServer(const std::shared_ptr<hv::LocalDb> &db, ProviderContainer &reader)
    {
        // The server is read now, after the update. Whole sets of ids are compared, so both a
        // missing and a surplus record fail. Contents are not looked at: a renamed point keeps its
        // id and passes here either way.
        const ServerData server = awaitTask(readServer(&reader), kRunLimit);
        QCOMPARE(storedIds(db, hv::rendezvousPointSchema()), server.points);
        QCOMPARE(storedIds(db, hv::cautionSchema()), server.cautions);
        QCOMPARE(storedIds(db, hv::locationSchema()), server.locations);
        QCOMPARE(storedIds(db, hv::locationGroupSchema()), server.groups);
        QCOMPARE(storedIds(db, hv::town1Schema()), server.town1s);
        QCOMPARE(storedIds(db, hv::town2Schema()), server.town2s);
        using P = hv::Block1Partition;
        QCOMPARE(storedBlocks<P::part1>(db), server.blocks.at(0));
        QCOMPARE(storedBlocks<P::part2>(db), server.blocks.at(1));
        QCOMPARE(storedBlocks<P::part3>(db), server.blocks.at(2));
        QCOMPARE(storedBlocks<P::part4>(db), server.blocks.at(3));
        QCOMPARE(storedBlocks<P::part5>(db), server.blocks.at(4));
    }

    // Every attachment record's file holds what the server serves under its URL.
    void compareAttachments(const std::shared_ptr<hv::LocalDb> &db)
    {
        const auto images = awaitTask(db->read(
            [](hv::ReadTxn &txn) { return txn.collection(hv::rendezvousPointImageSchema()).query().findAll(); }));
        // Without this an empty table would skip the loop and pass.
        QVERIFY(!images.isEmpty());
        for (const auto &image : images) {
            QVERIFY2(image->path && QFile::exists(*image->path), qPrintable(image->fileId.value_or(QString())));
            QFile file(*image->path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file is downloaded afresh with the session's token, so a file cut short by a
            // killed update differs from it and fails the comparison below.
            const std::optional<QByteArray> served =
                awaitTask(hv::test::send(QByteArrayLiteral("GET"), QUrl(image->url.value_or(QString())), {}, _token));
            QVERIFY(served);
            QCOMPARE(file.readAll(), *served);
        }
    }

    // Needs _app, _server and _token, so init calls it last. The login uses the token the server
    // has already issued and takes only the company and user from the demo account.
    void makeContainer()
    {
        _container = std::make_unique<ProviderContainer>(
            _clock,
            std::vector{hv::directoriesProvider.overrideWithValue(
                std::static_pointer_cast<const hv::Directories>(_app->directories()))},
            [](int, const std::exception_ptr &) { return std::nullopt; });
        _container->set(hv::connectivityResultProvider, hv::ConnectivityResult::ethernet);
        const hv::dev::DemoAccount account = hv::dev::DevServer::demoAccount();
        awaitTask(_container->notifier(hv::sessionStateProvider)
                      .login({.accessToken = QString::fromLatin1(_token),
                              .companyId = account.companyId,
                              .userId = account.userId}));
    }

private slots:
    void init()
    {
        _app.emplace();
        _server = std::make_unique<hv::dev::DevServer>();
        // Port 0 lets the system pick free ports, so the origins below can be read only once the
        // server has started.
        QVERIFY2(_server->start({.gatewayPort = 0, .authServerPort = 0}), qPrintable(_server->errorString()));
        hv::test::AppFixture::useServers(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _token = _server->issueToken();
        makeContainer();
    }

    // Takes things down in the reverse of init, so the container goes while the server and the
    // folders it uses still exist.
    void cleanup()
    {
        _container.reset();
        _server.reset();
        _app.reset();
    }

    // One tick brings every change in, its photo under the renamed folder; a tick too soon after a manual
    // run does nothing.
    void aPeriodicTickBringsEveryChangeIn()
    {
        {
            // The subscription keeps the notifier alive until its state has been read; it ends
            // with the block, before the periodic timer starts.
            hv::ProviderSubscription listener =
                _container->listen(hv::setupLocalDbProvider, [](const auto &, const auto &) {});
            awaitTask(_container->notifier(hv::setupLocalDbProvider).setupLocalDb(), kRunLimit);
            QVERIFY(_container->read(hv::setupLocalDbProvider).didSetupAllData);
        }
        const std::shared_ptr<hv::LocalDb> db = database();
        const qint64 pointId = changeEverything(db, 1);

        awaitTask(_container->notifier(hv::periodicTimerStateProvider).execute());
        const std::shared_ptr<hv::LocalDbRunLock> lock = _container->read(hv::localDbRunLockProvider);
        // Ten minutes bring the tick, and its run takes the lock before advance() returns, so the
        // lock can be checked at once. The rest of the run exchanges real requests with the
        // server, hence the wait.
        _clock.advance(600s);
        QVERIFY(lock->isHeld());
        QTRY_VERIFY_WITH_TIMEOUT(!lock->isHeld(), 60000);
        QVERIFY(!_container->read(hv::updateLocalDbProvider).hasError);

        const auto point = awaitTask(db->read(
            [](hv::ReadTxn &txn, qint64 id) { return txn.collection(hv::rendezvousPointSchema()).get(id); }, pointId));
        QVERIFY(point);
        QCOMPARE(point->rendezvousPointName, u"改名した地点"_s);
        QVERIFY(!storedIds(db, hv::town1Schema()).contains(hv::packAddressCode(kLetterTown)));
        compareWithServer(db, *_container);
        compareAttachments(db);
        // The new photo sits under the renamed point's folder, and nothing under its old name is left.
        const QString folder = QDir(_app->directories()->documents()).filePath(hv::kAttachmentFolderName.toString());
        QStringList photos;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith(u"新しい写真.png"_s)) {
                photos << path;
            }
        }
        QCOMPARE(photos.size(), 1);
        QVERIFY2(photos.first().contains(u"改名した地点"_s), qPrintable(photos.first()));

        // A manual run five minutes later; the next tick comes five minutes after it and does nothing.
        _clock.advance(300s);
        {
            hv::ProviderSubscription listener =
                _container->listen(hv::updateLocalDbProvider, [](const auto &, const auto &) {});
            _container->invalidate(hv::updateLocalDbProvider);
            awaitTask(_container->notifier(hv::updateLocalDbProvider).updateLocalDb(), kRunLimit);
        }
        const qsizetype requests = _server->requests().size();
        _clock.advance(300s);
        // The first tick held the lock right after advance(), so a free lock here means that no
        // run began; the unchanged request count says the same.
        QVERIFY(!lock->isHeld());
        QCOMPARE(_server->requests().size(), requests);
    }

    void aKilledUpdateIsCompletedByTheNext_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::newRow("photo download") << u"/heli/api/v1/files/renamed-photo.png"_s << QString();
        // The ampersand ends the number, so page 30 would not match. The row needs more than two
        // pages of changed blocks, which the 12000 generated ones provide.
        QTest::newRow("block page 3") << u"/heli/api/v2/block1s/diff"_s << u"page=3&"_s;
        QTest::newRow("offline users") << u"/account/api/heli/company/v1/users/emergency"_s << QString();
    }
    void aKilledUpdateIsCompletedByTheNext()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        const QTemporaryDir profile;
        auto runDriver = [&](const QString &mode, QProcess &driver) {
            driver.setProgram(QStringLiteral(HV_UPDATE_DRIVER));
            driver.setArguments(
                {profile.path(), _server->gatewayOrigin().toString(), _server->authServerOrigin().toString(), mode});
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start();
            QVERIFY(driver.waitForStarted());
            // The driver gets the token as one line on standard input, and closing the channel
            // tells it that nothing more follows.
            driver.write(_token + '\n');
            driver.closeWriteChannel();
        };
        // The wait keeps this process handling events, which matters because the server that the
        // driver talks to lives here too; a blocking wait could leave its requests unanswered.
        auto finishes = [](QProcess &driver) {
            QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, 120000);
            QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
            QCOMPARE(driver.exitCode(), 0);
        };
        {
            QProcess fill;
            runDriver(u"fill"_s, fill);
            finishes(fill);
        }
        const QString storeFolder = QDir(profile.path()).filePath(u"support"_s);
        {
            // The store is opened only between driver processes and closed again before the next
            // one starts, so no two processes work on it at once. changeEverything needs it to
            // choose ids that the profile holds.
            const std::shared_ptr<hv::LocalDb> db = awaitTask(hv::LocalDb::open(storeFolder));
            changeEverything(db, 12000);
            awaitTask(db->close());
        }

        // The rule comes after the fill, or the fill itself could stall on the same path.
        stallOn(path, query);
        {
            QProcess killed;
            runDriver(u"update"_s, killed);
            QTRY_VERIFY_WITH_TIMEOUT(requested(path.toUtf8(), query.toUtf8()), 120000);
            // kill() gives the driver no chance to finish or close anything. It must be gone
            // before the next one opens the same profile, hence the wait.
            killed.kill();
            QVERIFY(killed.waitForFinished());
        }
        // Without this the next update would stall on the same request.
        _server->faults().clear();
        {
            QProcess again;
            runDriver(u"update"_s, again);
            finishes(again);
        }

        const std::shared_ptr<hv::LocalDb> db = awaitTask(hv::LocalDb::open(storeFolder));
        compareWithServer(db, *_container);
        compareAttachments(db);
        awaitTask(db->close());
        QFile preferences(QDir(storeFolder).filePath(u"preferences.json"_s));
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(preferences.readAll()).object();
        // A missing or non-numeric entry reads as -1 and fails, so the page must have been stored
        // as 0 and not merely be absent.
        QCOMPARE(stored.value(Key::kBlock1NowPage.toString()).toInteger(-1), 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalDbUpdateEndToEnd)
#include "tst_local_db_update_end_to_end.moc"
