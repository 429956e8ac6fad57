/*
 * Moves stored blocks whose code is not a plain number to the id their code gives, until a
 * preference flag marks the job as done. cleanupBlocks drives it: it leaves early when the flag is
 * set, then scans the partitions one after the other, page by page, in separate read transactions.
 * The scan changes nothing and gathers its findings in a tuple with one slot per partition. One
 * write transaction then deletes the noted records by their old ids and puts them again. The flag
 * is set last and only when no cancel was seen, so an interrupted run starts over.
 */
#include <array>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <tuple>
#include <utility>

#include <QList>
#include <QString>

#include "common/constant/preference_key.h"
#include "common/util/address_code.h"
#include "common/util/log.h"
#include "common/util/number_text.h"
#include "model/entity/block1_part.h"
#include "model/local_db/address_update.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/update_run.h"
#include "state/shared_preference.h"

// The one-time clean-up of AddressUpdate, in a unit of its own: its five partitions instantiate the store's
// templates five times over, which made one unit of the whole step the slowest of the build.

using namespace Qt::StringLiterals;

namespace hv {

namespace {

namespace Key = PreferenceKey;
using Block1CleanupRunPtr = std::shared_ptr<detail::UpdateRun>;
using Block1CleanupCancelFlag = std::shared_ptr<const std::atomic_bool>;
using Block1CleanupP = Block1Partition;

QString partitionLabel(Block1Partition partition)
{
    return u"Block1Part%1: "_s.arg(static_cast<int>(partition) + 1);
}

// The two lists run in parallel: ids[i] is the stored place of records[i], so append to both or to
// neither.
template <Block1Partition Part>
struct NotedBlocks {
    QList<std::shared_ptr<Block1PartOf<Part>>> records;
    QList<qint64> ids; // where each record is stored now
};

// The read count covers noted and passed-over records alike, because scanPartition tells the last
// page by it.
template <Block1Partition Part>
struct ScannedPage {
    qsizetype read = 0;
    NotedBlocks<Part> noted;
};

using CleanupFindings = std::tuple<NotedBlocks<Block1CleanupP::part1>, NotedBlocks<Block1CleanupP::part2>,
                                   NotedBlocks<Block1CleanupP::part3>, NotedBlocks<Block1CleanupP::part4>,
                                   NotedBlocks<Block1CleanupP::part5>>;

// One page of a partition in id order: the records and their ids read with the same offset and limit inside
// one transaction. Notes the blocks whose code is not a number; those have their id from the packed code.
template <Block1Partition Part>
ScannedPage<Part> scanPage(ReadTxn &txn, qint64 offset, qint64 limit)
{
    const ReadCollection<Block1PartOf<Part>> blocks = txn.collection(block1PartSchema<Part>());
    const QList<std::shared_ptr<Block1PartOf<Part>>> records = Block1Part::anyId(blocks, offset, limit);
    const QList<qint64> ids = Block1Part::idProperty(blocks, offset, limit);
    ScannedPage<Part> page;
    page.read = records.size();
    for (qsizetype i = 0; i < records.size() && i < ids.size(); ++i) {
        const std::shared_ptr<Block1PartOf<Part>> &record = records.at(i);
        if (parseDecimalInt64(record->block1Code)) {
            continue;
        }
        try {
            // Called only to see whether it throws; the id it returns is not needed here.
            static_cast<void>(addressCodeId(record->block1Code));
        } catch (const AddressCodeError &error) {
            // It has no id to move to; putting it again would fail the clean-up at every run.
            log.error(u"skipped the stored block "_s + record->block1Code + u": "_s + error.message());
            continue;
        }
        page.noted.records.append(record);
        page.noted.ids.append(ids.at(i));
    }
    return page;
}

template <Block1Partition Part>
QCoro::Task<NotedBlocks<Part>> scanPartition(std::shared_ptr<LocalDb> db, Block1CleanupCancelFlag cancelled)
{
    NotedBlocks<Part> noted;
    qint64 read = 0;
    // Paging by offset relies on the scan deleting nothing: a deletion between two pages would
    // shift later records into the range already read, and they would be missed.
    for (qint64 offset = 0; !cancelled->load(); offset += AddressUpdate::kCleanupPageSize) {
        QCoro::Task<ScannedPage<Part>> reading = db->read(&scanPage<Part>, offset, AddressUpdate::kCleanupPageSize);
        const ScannedPage<Part> page = co_await reading;
        read += page.read;
        noted.records.append(page.noted.records);
        noted.ids.append(page.noted.ids);
        // A page that is not full is the last one. With a page size of 100, say, 250 records are
        // read as 100, 100 and 50, while 200 records take a third, empty page to end the loop.
        if (page.read < AddressUpdate::kCleanupPageSize) {
            break;
        }
    }
    log.info(partitionLabel(Part) + QString::number(read) + u"件処理、"_s + QString::number(noted.records.size()) +
             u"件の不整合データを検出"_s);
    co_return noted;
}

using RewrittenPartitions = std::array<bool, kBlock1Partitions.size()>;

template <Block1Partition Part>
void rewritePartition(WriteTxn &txn, const NotedBlocks<Part> &noted, const std::atomic_bool &cancelled,
                      RewrittenPartitions &rewritten)
{
    // The flag is read again for each partition, so a cancel can leave earlier partitions
    // rewritten and later ones untouched. The function still returns normally, and the result
    // array tells which ones were done.
    if (noted.records.isEmpty() || cancelled.load()) {
        return;
    }
    WriteCollection<Block1PartOf<Part>> blocks = txn.collection(block1PartSchema<Part>());
    // The delete must come before the put. If one noted block moves from id 7 to 9 while another
    // is stored at 9, or a block already sits at the id its code gives, deleting afterwards would
    // remove what was just put.
    blocks.deleteAll(noted.ids);
    // The put stores each under the id its code gives.
    blocks.putAll(noted.records);
    // Indexed by the enum's value, while cleanupBlocks reads the array by position in
    // kBlock1Partitions; the two agree only as long as that list follows the enum's order from 0.
    rewritten[static_cast<std::size_t>(Part)] = true;
}

RewrittenPartitions rewriteFindings(WriteTxn &txn, const CleanupFindings &findings,
                                    const Block1CleanupCancelFlag &cancelled)
{
    RewrittenPartitions rewritten{};
    // The comma fold runs from left to right, so the partitions are rewritten in tuple order, all
    // within the one transaction.
    std::apply([&](const auto &...parts) { (rewritePartition(txn, parts, *cancelled, rewritten), ...); }, findings);
    return rewritten;
}

template <std::size_t I>
QCoro::Task<> scanInto(std::shared_ptr<LocalDb> db, Block1CleanupCancelFlag cancelled,
                       std::shared_ptr<CleanupFindings> findings)
{
    QCoro::Task<NotedBlocks<kBlock1Partitions[I]>> scanning = scanPartition<kBlock1Partitions[I]>(db, cancelled);
    std::get<I>(*findings) = co_await scanning;
}

QCoro::Task<> scanAll(std::shared_ptr<LocalDb> db, Block1CleanupCancelFlag cancelled,
                      std::shared_ptr<CleanupFindings> findings)
{
    // One partition after the other; none once cancelled.
    QCoro::Task<> part1 = scanInto<0>(db, cancelled, findings);
    co_await part1;
    if (!cancelled->load()) {
        QCoro::Task<> part2 = scanInto<1>(db, cancelled, findings);
        co_await part2;
    }
    if (!cancelled->load()) {
        QCoro::Task<> part3 = scanInto<2>(db, cancelled, findings);
        co_await part3;
    }
    if (!cancelled->load()) {
        QCoro::Task<> part4 = scanInto<3>(db, cancelled, findings);
        co_await part4;
    }
    if (!cancelled->load()) {
        QCoro::Task<> part5 = scanInto<4>(db, cancelled, findings);
        co_await part5;
    }
}

template <std::size_t... I>
std::array<qsizetype, sizeof...(I)> notedCounts(const CleanupFindings &findings, std::index_sequence<I...>)
{
    return {std::get<I>(findings).records.size()...};
}

QCoro::Task<> cleanupBlocks(Block1CleanupRunPtr run)
{
    if (SharedPreference::getBool(Key::kCleanupOldBlock1Id)) {
        log.info(u"Block1データクリーンアップは既に完了済みです"_s);
        co_return;
    }
    try {
        std::shared_ptr<LocalDb> db = run->database;
        if (!db) {
            auto opening = run->scope().future(isarProvider);
            db = co_await std::move(opening);
        }
        // Leaving here does not set the flag, so the next run tries again.
        if (!db) {
            log.error(u"Block1データクリーンアップ: データベースのインスタンスがありません"_s);
            co_return;
        }
        log.info(u"Block1データクリーンアップを開始します"_s);
        const Block1CleanupCancelFlag cancelled = run->isCancelled;
        const auto findings = std::make_shared<CleanupFindings>();
        QCoro::Task<> scanning = scanAll(db, cancelled, findings);
        co_await scanning;
        // After a cancel the findings may cover only some of the pages, so they are dropped before
        // anything is written.
        if (cancelled->load()) {
            log.info(u"Block1データクリーンアップがキャンセルされました"_s);
            co_return;
        }

        const std::array<qsizetype, kBlock1Partitions.size()> counts =
            notedCounts(*findings, std::make_index_sequence<kBlock1Partitions.size()>());
        bool anyNoted = false;
        for (const qsizetype count : counts) {
            anyNoted = anyNoted || count > 0;
        }
        // Without findings no write transaction is opened, but the clean-up still counts as done
        // and the flag is set below.
        if (anyNoted) {
            QCoro::Task<RewrittenPartitions> rewriting = db->write(&rewriteFindings, *findings, cancelled);
            const RewrittenPartitions rewritten = co_await rewriting;
            for (std::size_t i = 0; i < kBlock1Partitions.size(); ++i) {
                if (rewritten[i]) {
                    const QString label = partitionLabel(kBlock1Partitions[i]) + QString::number(counts[i]);
                    log.info(label + u"件のデータを削除しました"_s);
                    log.info(label + u"件のデータを再投入しました"_s);
                }
            }
        }

        // A cancel may have come during the write and made it skip partitions; setting the flag
        // now would leave their blocks under the old ids for good. Running again over partitions
        // already rewritten does no harm, as their blocks are put back under the same ids.
        if (cancelled->load()) {
            log.info(u"Block1データクリーンアップがキャンセルされたため、完了フラグは設定されませんでした"_s);
            co_return;
        }
        co_await SharedPreference::setBool(Key::kCleanupOldBlock1Id, true);
        log.info(u"Block1データクリーンアップが完了しました"_s);
    } catch (...) {
        // The error is logged and passed on to the caller with the flag still unset.
        const std::exception_ptr error = std::current_exception();
        log.error(u"Block1データクリーンアップでエラーが発生しました: "_s + exceptionText(error));
        std::rethrow_exception(error);
    }
}

} // namespace

QCoro::Task<> AddressUpdate::cleanupBlock1DataInconsistency()
{
    return cleanupBlocks(_run);
}

} // namespace hv
