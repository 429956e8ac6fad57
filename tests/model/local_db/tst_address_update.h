#pragma once

// The address step's test, in two units: the fixture, the step's failure rule and the upper levels
// (tst_address_update.cpp), and the lower levels: the towns, the block pass and the blocks' one-time clean-up
// (tst_address_update_lower_levels.cpp).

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

namespace address_update_test {

constexpr std::chrono::seconds kLimit(60);

// "13101A12B34C5678" packed, and a code the packer refuses.
constexpr qint64 kLetterBlockId = 451249680092658286;
inline const QString kLetterBlock = u"13101A12B34C5678"_s;
inline const QString kRefusedBlock = u"1310!A12B34C5678"_s;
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
inline Server *server = nullptr;

std::shared_ptr<hv::Block1> block(QString code, QString town2Code = u"13101001001"_s);
// Each row into the partition of its town2 code, as a page would put it.
void putRows(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1>> &rows);
// Every stored block as "<partition>:<id>", partitions in order, ids ascending.
QStringList readStoredBlocks(hv::ReadTxn &txn);
void putPart2(hv::WriteTxn &txn, const QList<std::shared_ptr<hv::Block1Part2>> &blocks);
std::optional<QString> stored(QStringView key);
void store(QStringView key, const QString &value);

inline const QStringList kLevels{u"prefecture"_s, u"city"_s, u"town1"_s, u"town2"_s, u"block1"_s};
inline const QList<QStringView> kLevelKeys{Key::kPrefectureUpdatedAt, Key::kCityUpdatedAt, Key::kTown1UpdatedAt,
                                           Key::kTown2UpdatedAt, Key::kBlock1UpdatedAt};

} // namespace address_update_test

using namespace address_update_test;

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
    void init();
    void cleanup();

    // ---- The levels and the step's failure rule ----
    void aLevelsFailureEndsTheStep_data();
    void aLevelsFailureEndsTheStep();
    void upperLevelsApplyAndInvalidate_data();
    void upperLevelsApplyAndInvalidate();
    void townDeletionsFollowThePutsIdRule();
    void anEmptyTownReplyStoresItsChangeTime_data();
    void anEmptyTownReplyStoresItsChangeTime();

    // ---- The block pass ----
    void theBlockPassStartsAtTheStoredPage_data();
    void theBlockPassStartsAtTheStoredPage();
    void aChangeOnTheServerRestartsThePass();
    void theLastPageClosesThePass_data();
    void theLastPageClosesThePass();
    void theLastPageResetsTheCounterFirst();
    void aCancelKeepsThePage();
    void deletedBlocksAreRoutedByTheirCode_data();
    void deletedBlocksAreRoutedByTheirCode();
    void aFailedDeletionBatchFailsThePage();

    // ---- The one-time clean-up ----
    void theCleanupMovesLetterCodesToTheirPackedId_data();
    void theCleanupMovesLetterCodesToTheirPackedId();
    void aCancelledCleanupLeavesTheFlagUnset();
    void aCompletedCleanupReadsNothing();
    void aFailedCleanupFailsTheStep();
};
