#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include "common/constant/preference_key.h"
#include "common/util/address_code.h"
#include "model/entity/block1.h"
#include "model/local_db/address_update.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/update_run.h"
#include "model/repository/address_repositories.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/change_list_fakes.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/printable.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using hv::Block1Partition;
using hv::Result;
using hv::Success;
using hv::TransportErrorKind;
using hv::test::awaitProvider;
using hv::test::awaitTask;
namespace Key = hv::PreferenceKey;

namespace {

constexpr std::chrono::seconds kLimit(60);

// "13101A12B34C5678" packed, and a code the packer refuses.
constexpr qint64 kLetterBlockId = 451249680092658286;
const QString kLetterBlock = u"13101A12B34C5678"_s;
const QString kRefusedBlock = u"1310!A12B34C5678"_s;
// Larger than every id the tests store, so the block stored under it comes last in id order.
constexpr qint64 kWrongId = 999999999999999999;

// What the fake server answers, and what it was asked ("<level> <since>", "block1 <page> <since>").
struct Server {
    hv::ApiPrefectures prefectures{.latestUpdatedAt = u"p-time"_s};
    hv::ApiCities cities{.latestUpdatedAt = u"c-time"_s};
    hv::ApiTown1Diff town1s{.latestUpdatedAt = u"t1-time"_s};
    hv::ApiTown2Diff town2s{.latestUpdatedAt = u"t2-time"_s};
    // A page missing here fails its request.
    QMap<qint64, hv::ApiBlock1Diff> blockPages{{1, hv::ApiBlock1Diff{.latestUpdatedAt = u"b-time"_s, .page = 1}}};
    QMap<QString, TransportErrorKind> failures; // by level: "prefecture", "city", "town1", "town2", "block1"
    std::function<void(qint64 page)> onBlockPage;
    QStringList requests;
};
Server *server = nullptr;

QString sinceText(const std::optional<QString> &since)
{
    return since.value_or(u"-"_s);
}

template <class Reply>
Result<Reply> answer(const QString &level, const std::optional<QString> &since, const Reply &reply)
{
    server->requests.append(level + u' ' + sinceText(since));
    if (server->failures.contains(level)) {
        return hv::test::transportFailure(server->failures.value(level));
    }
    return Success<Reply>{reply};
}

class FakePrefectures final : public hv::PrefecturesRepository
{
public:
    QCoro::Task<Result<hv::ApiPrefectures>> fetchPrefecturesDiff(std::optional<QString> since,
                                                                 std::optional<hv::CancellationToken>) override
    {
        co_return answer(u"prefecture"_s, since, server->prefectures);
    }
};

class FakeCities final : public hv::CitiesRepository
{
public:
    QCoro::Task<Result<hv::ApiCities>> fetchCitiesDiff(std::optional<QString> since,
                                                       std::optional<hv::CancellationToken>) override
    {
        co_return answer(u"city"_s, since, server->cities);
    }
};

class FakeTown1s final : public hv::Town1sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown1Diff>> fetchTown1sDiff(std::optional<QString> since) override
    {
        co_return answer(u"town1"_s, since, server->town1s);
    }
    QCoro::Task<Result<hv::ApiTown1>> fetchTown1s(qint64) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
};

class FakeTown2s final : public hv::Town2sRepository
{
public:
    QCoro::Task<Result<hv::ApiTown2Diff>> fetchTown2sDiff(std::optional<QString> since) override
    {
        co_return answer(u"town2"_s, since, server->town2s);
    }
    QCoro::Task<Result<hv::ApiTown2>> fetchTown2s(qint64) override
    {
        co_return hv::test::transportFailure(TransportErrorKind::other);
    }
};

class FakeBlock1s final : public hv::Block1sRepository
{
public:
    QCoro::Task<Result<hv::ApiBlock1Diff>> fetchBlock1sDiff(qint64 page, std::optional<QString> since) override
    {
        if (server->onBlockPage) {
            server->onBlockPage(page);
        }
        if (!server->blockPages.contains(page)) {
            server->requests.append(u"block1 %1 "_s.arg(page) + sinceText(since));
            co_return hv::test::transportFailure(TransportErrorKind::other);
        }
        co_return answer(u"block1 %1"_s.arg(page), since, server->blockPages.value(page));
    }
};

std::shared_ptr<hv::Block1> block(QString code, QString town2Code = u"13101001001"_s)
{
    return std::make_shared<hv::Block1>(
        hv::Block1{.block1Code = std::move(code), .town2Code = std::move(town2Code), .block1Name = u"1番"_s});
}

// Each row into the partition of its town2 code, as a page would put it.
void putRows(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1>> &rows)
{
    for (const std::shared_ptr<hv::Block1> &row : rows) {
        std::visit(
            [&txn](const auto &record) {
                using R = typename std::remove_cvref_t<decltype(record)>::element_type;
                txn.collection(hv::block1PartSchema<R::partition>()).put(record);
            },
            row->convertToSubIsarEntity().value());
    }
}

// Every stored block as "<partition>:<id>", partitions in order, ids ascending.
QStringList readStoredBlocks(hv::ReadTxn &txn)
{
    QStringList stored;
    for (int index = 0; index < 5; ++index) {
        hv::withBlock1PartSchema(static_cast<Block1Partition>(index), [&](const auto &schema) {
            for (const qint64 id : txn.collection(schema).query().ids()) {
                stored.append(u"%1:%2"_s.arg(index + 1).arg(id));
            }
        });
    }
    return stored;
}

void putPart2(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1Part2>> &blocks)
{
    txn.collection(hv::block1PartSchema<Block1Partition::part2>()).putAll(blocks);
}

std::optional<QString> stored(QStringView key)
{
    return hv::SharedPreference::getString(key);
}

void store(QStringView key, const QString &value)
{
    awaitTask(hv::SharedPreference::setString(key, value));
}

const QStringList kLevels{u"prefecture"_s, u"city"_s, u"town1"_s, u"town2"_s, u"block1"_s};
const QList<QStringView> kLevelKeys{Key::kPrefectureUpdatedAt, Key::kCityUpdatedAt, Key::kTown1UpdatedAt,
                                    Key::kTown2UpdatedAt, Key::kBlock1UpdatedAt};

} // namespace

Q_DECLARE_METATYPE(TransportErrorKind)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAddressUpdate final : public QObject
{
    Q_OBJECT

private:
    // 31 March: the one-month fallback is 3 March (2026 is no leap year).
    hv::test::FakeClock _clock{QDateTime(QDate(2026, 3, 31), QTime(10, 0))};
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::DebugPrintCapture> _log;
    std::unique_ptr<QTemporaryDir> _folder;
    std::shared_ptr<hv::LocalDb> _db;
    std::unique_ptr<Server> _server;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::shared_ptr<hv::detail::UpdateRun> _run;

    // A new run of the update on the same notifier, as the next periodic run would be.
    void newRun()
    {
        _run = std::make_shared<hv::detail::UpdateRun>();
        _run->container = _container.get();
        _run->notifier = &_container->notifier(hv::updateLocalDbProvider);
        _run->database = _db;
    }
    void cancel()
    {
        _run->cancelToken.cancel();
        _run->isCancelled->store(true);
    }

    // The step's error text, or nothing when it succeeded.
    std::optional<QString> fetchAddressError()
    {
        try {
            hv::AddressUpdate address(_run);
            awaitTask(address.fetchAddress(), kLimit);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return std::nullopt;
    }
    void fetchAddress() { QCOMPARE(fetchAddressError(), std::nullopt); }
    void cleanupBlocks()
    {
        hv::AddressUpdate address(_run);
        awaitTask(address.cleanupBlock1DataInconsistency(), kLimit);
    }

    hv::SetupLocalDbState state() { return _container->read(hv::updateLocalDbProvider); }

    // Log lines end with their message; the caller's frame comes first.
    int logged(const QString &message) const
    {
        int count = 0;
        for (const QString &line : _log->lines()) {
            count += line.endsWith(message) ? 1 : 0;
        }
        return count;
    }

    template <class Fn>
    auto read(Fn fn)
    {
        return awaitTask(_db->read(std::move(fn)), kLimit);
    }
    QStringList storedBlocks() { return read(&readStoredBlocks); }
    void putBlocks(const QList<std::shared_ptr<hv::Block1>> &rows) { awaitTask(_db->write(&putRows, rows), kLimit); }
    // Part2 holds `count` blocks: count - 1 numbered ones and the letter code last, under a wrong id.
    void fillPart2WithMisplacedLetterCode(int count)
    {
        QList<std::shared_ptr<hv::Block1Part2>> blocks;
        for (int i = 0; i < count - 1; ++i) {
            auto part = std::make_shared<hv::Block1Part2>();
            part->block1Code = QString::number(13101000000000 + i);
            part->town2Code = u"13101001001"_s;
            blocks.append(part);
        }
        auto letter = std::make_shared<hv::Block1Part2>();
        letter->block1Code = kLetterBlock;
        letter->town2Code = u"13101001001"_s;
        blocks.append(letter);
        awaitTask(_db->write(&putPart2, blocks), kLimit);
        hv::test::rawExecute(
            _db->path(),
            u"UPDATE \"Block1Part2\" SET \"id\" = %1 WHERE \"id\" = %2"_s.arg(kWrongId).arg(kLetterBlockId).toUtf8());
    }
    std::optional<QString> codeUnder(qint64 id)
    {
        const std::shared_ptr<hv::Block1Part2> found = read(
            [id](hv::ReadTxn &txn) { return txn.collection(hv::block1PartSchema<Block1Partition::part2>()).get(id); });
        return found ? std::optional<QString>(found->block1Code) : std::nullopt;
    }

private slots:
    void init()
    {
        _app.emplace();
        _log.emplace();
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
        _db = awaitTask(hv::LocalDb::open(_folder->filePath(u"db"_s)), kLimit);
        _server = std::make_unique<Server>();
        server = _server.get();
        std::vector<hv::ProviderOverride> overrides{
            hv::isarProvider.overrideWithValue(_db),
            hv::updateLocalDbProvider.overrideWith(
                [](hv::Ref ref) { return std::make_unique<hv::UpdateLocalDbNotifier>(std::move(ref)); }),
            hv::test::fakeOf<FakePrefectures>(hv::prefecturesRepositoryProvider),
            hv::test::fakeOf<FakeCities>(hv::citiesRepositoryProvider),
            hv::test::fakeOf<FakeTown1s>(hv::town1sRepositoryProvider),
            hv::test::fakeOf<FakeTown2s>(hv::town2sRepositoryProvider),
            hv::test::fakeOf<FakeBlock1s>(hv::block1sRepositoryProvider)};
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::move(overrides), [](int, const std::exception_ptr &) { return std::nullopt; });
        newRun();
        // Most cases leave the one-time clean-up out; its own cases clear the flag.
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, true));
        store(Key::kBlock1UpdatedAt, u"b-since"_s);
    }

    void cleanup()
    {
        _run.reset();
        _container.reset();
        server = nullptr;
        _server.reset();
        if (_db) {
            awaitTask(_db->close(), kLimit);
        }
        _db.reset();
        _folder.reset();
        _log.reset();
        _app.reset();
    }

    // ---- The levels and the step's failure rule ----

    // A failure other than a cancel ends the step at its level: the levels before it keep their new change
    // times, the failed one and those after it their old ones, and nothing after it is asked for. A cancel
    // is ignored: that level stores nothing and the step goes on.
    void aLevelsFailureEndsTheStep_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<TransportErrorKind>("kind");
        for (int level = 0; level < kLevels.size(); ++level) {
            for (const TransportErrorKind kind : {TransportErrorKind::other, TransportErrorKind::cancelled}) {
                QTest::addRow("%s %s", qPrintable(kLevels.at(level)),
                              kind == TransportErrorKind::other ? "fails" : "is cancelled")
                    << level << kind;
            }
        }
    }
    void aLevelsFailureEndsTheStep()
    {
        QFETCH(int, failing);
        QFETCH(TransportErrorKind, kind);
        const QString level = kLevels.at(failing);
        for (const QStringView key : kLevelKeys) {
            store(key, u"old"_s);
        }
        // A pass under way at page 3.
        awaitTask(hv::SharedPreference::setInt(3));
        _server->blockPages = {{3, hv::ApiBlock1Diff{.latestUpdatedAt = u"b-time"_s, .page = 3}}};
        _server->failures.insert(level == u"block1"_s ? u"block1 3"_s : level, kind);

        const std::optional<QString> error = fetchAddressError();

        const bool fails = kind != TransportErrorKind::cancelled;
        const QString message = hv::TransportError(kind).message();
        QCOMPARE(error, fails ? std::optional<QString>(message) : std::nullopt);
        const QStringList asked{u"prefecture old"_s, u"city old"_s, u"town1 old"_s, u"town2 old"_s, u"block1 3 old"_s};
        QCOMPARE(_server->requests, fails ? asked.first(failing + 1) : asked);
        const QStringList newTimes{u"p-time"_s, u"c-time"_s, u"t1-time"_s, u"t2-time"_s, u"b-time"_s};
        for (int i = 0; i < kLevelKeys.size(); ++i) {
            const bool moved = fails ? i < failing : i != failing;
            QCOMPARE(stored(kLevelKeys.at(i)), std::optional<QString>(moved ? newTimes.at(i) : u"old"_s));
        }
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(fails || failing == 4 ? 3 : 0));
        QCOMPARE(state().didSetupAddress, !fails);
        QCOMPARE(state().hasError, fails);
        QCOMPARE(_run->hasError, fails);
        QCOMPARE(logged(u"fetchAddress error: "_s + message), fails ? 1 : 0);
        // Towns and blocks log their own text first; prefectures and cities do not.
        const QStringList ownTexts{QString(), QString(), u"failed: fetch town1"_s, u"failed: fetch town2"_s,
                                   u"failed: fetch block1s"_s};
        for (const QString &text : ownTexts) {
            if (!text.isEmpty()) {
                QCOMPARE(logged(text), fails && text == ownTexts.at(failing) ? 1 : 0);
            }
        }
    }

    // Prefectures and cities: records first, then the deleted codes read as decimal numbers (others are
    // passed over); the read providers are invalidated only when the reply held something.
    void upperLevelsApplyAndInvalidate_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("expected"); // prefecture codes the provider shows afterwards
        // Stored before: "01" and "02", both already read by the providers, then "47" behind their backs.
        QTest::newRow("nothing: providers kept") << QStringList() << QStringList() << QStringList{u"01"_s, u"02"_s};
        QTest::newRow("a record") << QStringList{u"13"_s} << QStringList()
                                  << QStringList{u"01"_s, u"02"_s, u"13"_s, u"47"_s};
        QTest::newRow("deleted codes, not numbers passed over")
            << QStringList() << QStringList{u"x1"_s, u"01"_s, u" 2"_s} << QStringList{u"02"_s, u"47"_s};
        QTest::newRow("a record deleted in the same reply")
            << QStringList{u"13"_s} << QStringList{u"13"_s} << QStringList{u"01"_s, u"02"_s, u"47"_s};
    }
    void upperLevelsApplyAndInvalidate()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, expected);
        const auto prefecture = [](const QString &code) {
            return std::make_shared<hv::Prefecture>(hv::Prefecture{code, u"県"_s + code});
        };
        const auto city = [](const QString &prefectureCode) {
            return std::make_shared<hv::City>(
                hv::City{.cityCode = prefectureCode + u"101"_s, .prefectureCode = u"13"_s});
        };
        awaitTask(_db->write(
                      [](hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Prefecture>> &prefectures,
                         const QList<std::shared_ptr<hv::City>> &cities) {
                          txn.collection(hv::prefectureSchema()).putAll(prefectures);
                          txn.collection(hv::citySchema()).putAll(cities);
                      },
                      QList{prefecture(u"01"_s), prefecture(u"02"_s)}, QList{city(u"01"_s), city(u"02"_s)}),
                  kLimit);
        QCOMPARE(awaitProvider(*_container, hv::prefecturesProvider).size(), 2);
        QCOMPARE(awaitProvider(*_container, hv::citiesProvider(u"13"_s)).size(), 2);
        // Written behind the providers' backs: only a provider read again shows it.
        awaitTask(_db->write(
                      [](hv::WriteTxn &txn, const std::shared_ptr<hv::Prefecture> &prefecture,
                         const std::shared_ptr<hv::City> &city) {
                          txn.collection(hv::prefectureSchema()).put(prefecture);
                          txn.collection(hv::citySchema()).put(city);
                      },
                      prefecture(u"47"_s), city(u"47"_s)),
                  kLimit);

        QList<std::shared_ptr<hv::Prefecture>> prefectures;
        QList<std::shared_ptr<hv::City>> cities;
        for (const QString &code : records) {
            prefectures.append(prefecture(code));
            cities.append(city(code));
        }
        QStringList deletedCities;
        for (const QString &code : deleted) {
            deletedCities.append(code + u"101"_s);
        }
        _server->prefectures = {.prefectures = prefectures, .deletedIds = deleted, .latestUpdatedAt = u"p-time"_s};
        _server->cities = {.cities = cities, .deletedIds = deletedCities}; // no change time: "" is stored

        fetchAddress();

        QStringList shownPrefectures, shownCities;
        for (const auto &shown : awaitProvider(*_container, hv::prefecturesProvider)) {
            shownPrefectures.append(shown->prefectureCode);
        }
        for (const auto &shown : awaitProvider(*_container, hv::citiesProvider(u"13"_s))) {
            shownCities.append(shown->cityCode.chopped(3));
        }
        QCOMPARE(shownPrefectures, expected);
        QCOMPARE(shownCities, expected);
        QCOMPARE(stored(Key::kPrefectureUpdatedAt), std::optional<QString>(u"p-time"_s));
        QCOMPARE(stored(Key::kCityUpdatedAt), std::optional<QString>(u""_s));
        QVERIFY(state().didSetupAddress);
    }

    // Deleted town codes take the id rule of the towns' puts: the number, else the packed code; a code the
    // packer refuses is skipped with a log line and the codes after it are still deleted. A changed row with such
    // a code is skipped likewise, and the town2 level still runs.
    void townDeletionsFollowThePutsIdRule()
    {
        QCOMPARE(hv::addressCodeId(u"13101A12"), 433233969622811636);
        const auto town = [](const QString &code) {
            return std::make_shared<hv::Town1>(hv::Town1{.town1Code = code, .cityCode = u"13101"_s});
        };
        awaitTask(_db->write(
                      [](hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Town1>> &towns) {
                          txn.collection(hv::town1Schema()).putAll(towns);
                      },
                      QList{town(u"13101A12"_s), town(u"13101002"_s), town(u"13101003"_s)}),
                  kLimit);
        _server->town1s = {.town1s = {{town(u"1310!005"_s), town(u"13101004"_s)}},
                           .deletedIds = QStringList{u"13101A12"_s, u"13101A1B"_s, u"13101002"_s},
                           .latestUpdatedAt = u"t1-time"_s};
        _server->town2s = {.town2s = {{std::make_shared<hv::Town2>(hv::Town2{.town2Code = u"1310!004001"_s}),
                                       std::make_shared<hv::Town2>(hv::Town2{.town2Code = u"13101004001"_s})}},
                           .latestUpdatedAt = u"t2-time"_s};

        fetchAddress();

        const QList<qint64> ids =
            read([](hv::ReadTxn &txn) { return txn.collection(hv::town1Schema()).query().ids(); });
        QCOMPARE(ids, (QList<qint64>{13101003, 13101004}));
        const QList<qint64> town2Ids =
            read([](hv::ReadTxn &txn) { return txn.collection(hv::town2Schema()).query().ids(); });
        QCOMPARE(town2Ids, QList<qint64>{13101004001});
        for (const QString &code : {u"13101A1B"_s, u"1310!005"_s, u"1310!004001"_s}) {
            bool skipLine = false;
            for (const QString &line : _log->lines()) {
                skipLine = skipLine || line.contains(code);
            }
            QVERIFY2(skipLine, qPrintable(code));
        }
        QCOMPARE(stored(Key::kTown1UpdatedAt), std::optional<QString>(u"t1-time"_s));
        QCOMPARE(stored(Key::kTown2UpdatedAt), std::optional<QString>(u"t2-time"_s));
    }

    void anEmptyTownReplyStoresItsChangeTime_data()
    {
        QTest::addColumn<std::optional<QString>>("latest");
        QTest::newRow("with a change time") << std::optional<QString>(u"t-time"_s);
        QTest::newRow("without one") << std::optional<QString>();
    }
    void anEmptyTownReplyStoresItsChangeTime()
    {
        QFETCH(std::optional<QString>, latest);
        store(Key::kTown1UpdatedAt, u"old"_s);
        store(Key::kTown2UpdatedAt, u"old"_s);
        _server->town1s = {.latestUpdatedAt = latest};
        _server->town2s = {.latestUpdatedAt = latest};

        fetchAddress();

        QCOMPARE(stored(Key::kTown1UpdatedAt), std::optional<QString>(latest.value_or(QString())));
        QCOMPARE(stored(Key::kTown2UpdatedAt), std::optional<QString>(latest.value_or(QString())));
        QVERIFY(state().didSetupAddress);
    }

    // ---- The block pass ----

    void theBlockPassStartsAtTheStoredPage_data()
    {
        QTest::addColumn<std::optional<qint64>>("storedPage");
        QTest::addColumn<std::optional<QString>>("blockTime");
        QTest::addColumn<QString>("expectedRequest");
        QTest::newRow("no page") << std::optional<qint64>() << std::optional<QString>(u"b-since"_s)
                                 << u"block1 1 b-since"_s;
        QTest::newRow("page 0") << std::optional<qint64>(0) << std::optional<QString>(u"b-since"_s)
                                << u"block1 1 b-since"_s;
        QTest::newRow("page 7") << std::optional<qint64>(7) << std::optional<QString>(u"b-since"_s)
                                << u"block1 7 b-since"_s;
        QTest::newRow("page 7, no block time: one month back")
            << std::optional<qint64>(7) << std::optional<QString>(u""_s) << u"block1 7 2026-03-03T00:00:00.000"_s;
    }
    void theBlockPassStartsAtTheStoredPage()
    {
        QFETCH(std::optional<qint64>, storedPage);
        QFETCH(std::optional<QString>, blockTime);
        QFETCH(QString, expectedRequest);
        if (storedPage) {
            awaitTask(hv::SharedPreference::setInt(*storedPage));
        }
        store(Key::kBlock1UpdatedAt, *blockTime);
        for (const qint64 page : {1, 7}) {
            _server->blockPages[page] = {
                .block1s = {{block(u"1310100100100%1"_s.arg(page))}}, .latestUpdatedAt = u"b-time"_s, .page = page};
        }

        fetchAddress();

        QCOMPARE(_server->requests.last(), expectedRequest);
        QCOMPARE(_server->requests.filter(u"block1"_s).size(), 1);
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));
        QCOMPARE(storedBlocks().size(), 1);
        QVERIFY(state().didSetupAddress);
        // The clean-up is bracketed by the local time, which the clock gives.
        QCOMPARE(logged(u"start time: 2026-03-31T10:00:00.000"_s), 1);
        QCOMPARE(logged(u"end time: 2026-03-31T10:00:00.000"_s), 1);
        QCOMPARE(logged(u"Block1データクリーンアップは既に完了済みです"_s), 1);
        QCOMPARE(logged(u"[Block1sWithPagination] Fetched Block1s - Page: "_s + expectedRequest.section(u' ', 1, 1) +
                        u", Fetched: 1, Deleted: 0 , lastUpdateAt: b-time"_s),
                 1);
    }

    // A page whose change time differs from the pinned one is not applied; the pass starts again at page 1
    // under the new time, which the first applied page keeps pinned.
    void aChangeOnTheServerRestartsThePass()
    {
        awaitTask(hv::SharedPreference::setInt(3));
        store(Key::kBlock1LatestUpdatedAt, u"pinned"_s);
        _server->blockPages = {
            {3, {.block1s = {{block(u"13101001001003"_s)}}, .latestUpdatedAt = u"new"_s, .page = 3, .nextPage = 4}},
            {1, {.block1s = {{block(u"13101001001001"_s)}}, .latestUpdatedAt = u"new"_s, .page = 1, .nextPage = 2}},
            {2, {.block1s = {{block(u"13101001001002"_s)}}, .latestUpdatedAt = u"new"_s, .page = 2}}};
        QStringList seenAtPage2;
        _server->onBlockPage = [&seenAtPage2](qint64 page) {
            if (page == 2) {
                seenAtPage2 = {stored(Key::kBlock1LatestUpdatedAt).value_or(u"-"_s),
                               QString::number(hv::SharedPreference::getInt().value_or(-1))};
            }
        };

        fetchAddress();

        QCOMPARE(_server->requests.filter(u"block1"_s),
                 (QStringList{u"block1 3 b-since"_s, u"block1 1 b-since"_s, u"block1 2 b-since"_s}));
        QCOMPARE(seenAtPage2, (QStringList{u"new"_s, u"2"_s}));
        QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001002"_s}));
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"new"_s));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));
    }

    // The last page ends the pass; a last page without change time stores the empty text, so the next run
    // asks for a month back.
    void theLastPageClosesThePass_data()
    {
        QTest::addColumn<std::optional<QString>>("latest");
        QTest::newRow("with a change time") << std::optional<QString>(u"b-time"_s);
        QTest::newRow("without one") << std::optional<QString>();
    }
    void theLastPageClosesThePass()
    {
        QFETCH(std::optional<QString>, latest);
        _server->blockPages = {{1, {.latestUpdatedAt = latest, .page = 1, .nextPage = 2}},
                               {2, {.latestUpdatedAt = latest, .page = 2}}};

        fetchAddress();

        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(latest.value_or(QString())));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u""_s));

        newRun();
        _server->requests.clear();
        fetchAddress();
        QCOMPARE(_server->requests.filter(u"block1"_s).first(),
                 latest ? u"block1 1 b-time"_s : u"block1 1 2026-03-03T00:00:00.000"_s);
    }

    // The page counter goes back to 0 before the block change time moves: should the rest not be written,
    // the next run starts a new pass from the old change time instead of resuming under the new one.
    void theLastPageResetsTheCounterFirst()
    {
        awaitTask(hv::SharedPreference::setInt(2));
        store(Key::kBlock1LatestUpdatedAt, u"b-time"_s);
        _server->blockPages = {{2, {.block1s = {{block(u"13101001001002"_s)}}, .latestUpdatedAt = u"b-time"_s}}};
        _server->onBlockPage = [this](qint64) { _app->preferences().breakWrites(); };

        QVERIFY(fetchAddressError().has_value());

        QCOMPARE(storedBlocks(), QStringList{u"2:13101001001002"_s});
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u"b-time"_s));
        QVERIFY(state().hasError);
    }

    // A cancel during the pass keeps the stored page; that page's rows and deletions are not written, and
    // the next run resumes there.
    void aCancelKeepsThePage()
    {
        putBlocks({block(u"13101001001009"_s)});
        _server->blockPages = {
            {1, {.block1s = {{block(u"13101001001001"_s)}}, .latestUpdatedAt = u"b-time"_s, .page = 1, .nextPage = 2}},
            {2,
             {.block1s = {{block(u"13101001001002"_s)}},
              .deletedIds = QStringList{u"13101001001009"_s},
              .latestUpdatedAt = u"b-time"_s,
              .page = 2,
              .nextPage = 3}},
            {3, {.block1s = {{block(u"13101001001003"_s)}}, .latestUpdatedAt = u"b-time"_s, .page = 3}}};
        _server->onBlockPage = [this](qint64 page) {
            if (page == 2) {
                cancel();
            }
        };

        fetchAddress();

        QCOMPARE(_server->requests.filter(u"block1"_s), (QStringList{u"block1 1 b-since"_s, u"block1 2 b-since"_s}));
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(2));
        QCOMPARE(stored(Key::kBlock1LatestUpdatedAt), std::optional<QString>(u"b-time"_s));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
        QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001009"_s}));
        QVERIFY(!state().hasError);

        newRun();
        _server->onBlockPage = {};
        _server->requests.clear();
        fetchAddress();

        QCOMPARE(_server->requests.filter(u"block1"_s), (QStringList{u"block1 2 b-since"_s, u"block1 3 b-since"_s}));
        QCOMPARE(storedBlocks(), (QStringList{u"2:13101001001001"_s, u"2:13101001001002"_s, u"2:13101001001003"_s}));
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
    }

    // Deleted block codes go to the partition their own first two characters name, exactly; a code, or a
    // changed row, whose code has no id is skipped and the page still commits.
    void deletedBlocksAreRoutedByTheirCode_data()
    {
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("skipped");
        // Stored before: a 13 code in Part2, the same number in Part1 (a town2 code of 01), a 48 code kept in
        // Part2 by its town2 code, and the letter code.
        const QStringList before{u"1:13101001001001"_s, u"2:13101001001001"_s, u"2:48101001001001"_s,
                                 u"2:%1"_s.arg(kLetterBlockId)};
        QTest::newRow("short, 48 and letter prefixes delete nothing")
            << QStringList{u"1"_s, u"48101001001001"_s, u"AB101A12B34C5678"_s} << QStringList() << before << QString();
        QTest::newRow("an all-digit 13 code leaves Part2 by its number")
            << QStringList{u"13101001001001"_s} << QStringList()
            << QStringList{before.at(0), before.at(2), before.at(3)} << QString();
        QTest::newRow("a letter code leaves by its packed id")
            << QStringList{kLetterBlock} << QStringList() << before.first(3) << QString();
        QTest::newRow("a refused code is skipped, the codes after it still go")
            << QStringList{kRefusedBlock, kLetterBlock, kLetterBlock} << QStringList() << before.first(3)
            << kRefusedBlock;
        QTest::newRow("a changed row with a refused code is skipped, the others are put")
            << QStringList() << QStringList{kRefusedBlock, u"13101001001002"_s}
            << QStringList{before.at(0), before.at(1), u"2:13101001001002"_s, before.at(2), before.at(3)}
            << kRefusedBlock;
    }
    void deletedBlocksAreRoutedByTheirCode()
    {
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        QFETCH(QString, skipped);
        putBlocks({block(u"13101001001001"_s, u"01101001001"_s), block(u"13101001001001"_s), block(u"48101001001001"_s),
                   block(kLetterBlock)});
        QList<std::shared_ptr<hv::Block1>> changed;
        for (const QString &code : rows) {
            changed.append(block(code));
        }
        _server->blockPages = {
            {1, {.block1s = changed, .deletedIds = deleted, .latestUpdatedAt = u"b-time"_s, .page = 1}}};

        fetchAddress();

        QCOMPARE(storedBlocks(), expected);
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-time"_s));
        bool skipLine = false;
        for (const QString &line : _log->lines()) {
            skipLine = skipLine || (!skipped.isEmpty() && line.contains(skipped));
        }
        QCOMPARE(skipLine, !skipped.isEmpty());
        // The count is the reply's, repetitions included.
        QCOMPARE(
            logged(u"Page: 1, Fetched: %1, Deleted: %2 , lastUpdateAt: b-time"_s.arg(rows.size()).arg(deleted.size())),
            1);
    }

    // A failed deletion batch fails its page: logged with its range, the page rolled back whole, hasError
    // raised, and the page asked for again at the next run.
    void aFailedDeletionBatchFailsThePage()
    {
        QStringList codes;
        QList<std::shared_ptr<hv::Block1>> rows;
        for (int i = 0; i < 1200; ++i) {
            codes.append(QString::number(13101000000000 + i));
            rows.append(block(codes.last()));
        }
        putBlocks(rows);
        hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(CREATE TRIGGER "refuse" BEFORE DELETE ON "Block1Part2"
                                              WHEN OLD."id" = 13101000000700
                                              BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)"));
        awaitTask(hv::SharedPreference::setInt(4));
        _server->blockPages = {{4,
                                {.block1s = {{block(u"13101999999999"_s)}},
                                 .deletedIds = codes,
                                 .latestUpdatedAt = u"b-time"_s,
                                 .page = 4}}};

        const std::optional<QString> error = fetchAddressError();

        QCOMPARE(error, std::optional<QString>(u"delete Block1Part2: refused by trigger"_s));
        QCOMPARE(logged(u"【テスト】バッチ削除エラー (batch: 500-1000): delete Block1Part2: refused by trigger"_s), 1);
        QCOMPARE(logged(u"fetchAddress error: delete Block1Part2: refused by trigger"_s), 1);
        QCOMPARE(_log->lines().filter(u"バッチ削除エラー"_s).size(), 1);
        QCOMPARE(storedBlocks().size(), 1200);
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(4));
        QCOMPARE(stored(Key::kBlock1UpdatedAt), std::optional<QString>(u"b-since"_s));
        QVERIFY(state().hasError);
        QVERIFY(!state().didSetupAddress);

        hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(DROP TRIGGER "refuse")"));
        newRun();
        _server->requests.clear();
        fetchAddress();

        QCOMPARE(_server->requests.filter(u"block1"_s), QStringList{u"block1 4 b-since"_s});
        QCOMPARE(storedBlocks(), QStringList{u"2:13101999999999"_s});
        QCOMPARE(hv::SharedPreference::getInt(), std::optional<qint64>(0));
    }

    // ---- The one-time clean-up ----

    // A letter code stored under a wrong id ends under its packed id, also as the last record of a
    // partition that fills whole read pages or spills one record into a third.
    void theCleanupMovesLetterCodesToTheirPackedId_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two whole pages") << 30000;
        QTest::newRow("one record on a third page") << 30001;
    }
    void theCleanupMovesLetterCodesToTheirPackedId()
    {
        QFETCH(int, count);
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
        fillPart2WithMisplacedLetterCode(count);
        QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));

        fetchAddress();

        QCOMPARE(codeUnder(kWrongId), std::nullopt);
        QCOMPARE(codeUnder(kLetterBlockId), std::optional<QString>(kLetterBlock));
        QCOMPARE(read([](hv::ReadTxn &txn) {
                     return txn.collection(hv::block1PartSchema<Block1Partition::part2>()).count();
                 }),
                 qint64(count));
        QVERIFY(hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
        const QStringList expected{u"Block1データクリーンアップを開始します"_s,
                                   u"Block1Part1: 0件処理、0件の不整合データを検出"_s,
                                   u"Block1Part2: %1件処理、1件の不整合データを検出"_s.arg(count),
                                   u"Block1Part3: 0件処理、0件の不整合データを検出"_s,
                                   u"Block1Part4: 0件処理、0件の不整合データを検出"_s,
                                   u"Block1Part5: 0件処理、0件の不整合データを検出"_s,
                                   u"Block1Part2: 1件のデータを削除しました"_s,
                                   u"Block1Part2: 1件のデータを再投入しました"_s,
                                   u"Block1データクリーンアップが完了しました"_s};
        QStringList cleanupLines;
        for (const QString &line : _log->lines()) {
            for (const QString &text : expected) {
                if (line.endsWith(text)) {
                    cleanupLines.append(text);
                }
            }
        }
        QCOMPARE(cleanupLines, expected);
        QVERIFY(state().didSetupAddress);
    }

    void aCancelledCleanupLeavesTheFlagUnset()
    {
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
        fillPart2WithMisplacedLetterCode(3);
        cancel();

        cleanupBlocks();

        QCOMPARE(logged(u"Block1データクリーンアップがキャンセルされました"_s), 1);
        QCOMPARE(logged(u"Block1データクリーンアップが完了しました"_s), 0);
        QVERIFY(!hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
        QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
    }

    void aCompletedCleanupReadsNothing()
    {
        fillPart2WithMisplacedLetterCode(3);

        cleanupBlocks();

        QCOMPARE(logged(u"Block1データクリーンアップは既に完了済みです"_s), 1);
        QCOMPARE(logged(u"Block1データクリーンアップを開始します"_s), 0);
        QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
    }

    // A failed clean-up fails the step before the block pass; its flag stays unset for the next run.
    void aFailedCleanupFailsTheStep()
    {
        awaitTask(hv::SharedPreference::setBool(Key::kCleanupOldBlock1Id, false));
        fillPart2WithMisplacedLetterCode(3);
        hv::test::rawExecute(_db->path(), QByteArrayLiteral(R"(CREATE TRIGGER "refuse" BEFORE DELETE ON "Block1Part2"
                                              BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END)"));

        QCOMPARE(fetchAddressError(), std::optional<QString>(u"delete Block1Part2: refused by trigger"_s));

        QCOMPARE(logged(u"Block1データクリーンアップでエラーが発生しました: delete Block1Part2: refused by trigger"_s),
                 1);
        QVERIFY(!hv::SharedPreference::getBool(Key::kCleanupOldBlock1Id));
        QCOMPARE(codeUnder(kWrongId), std::optional<QString>(kLetterBlock));
        QCOMPARE(_server->requests.filter(u"block1"_s), QStringList());
        QCOMPARE(logged(u"end time: 2026-03-31T10:00:00.000"_s), 0);
        QVERIFY(state().hasError);
    }
};

QTEST_GUILESS_MAIN(TestAddressUpdate)
#include "tst_address_update.moc"
