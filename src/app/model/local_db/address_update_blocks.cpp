#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "common/constant/preference_key.h"
#include "common/util/address_code.h"
#include "common/util/date_time_text.h"
#include "common/util/log.h"
#include "common/util/number_text.h"
#include "model/entity/block1.h"
#include "model/entity/block1_part.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "model/local_db/address_update.h"
#include "model/local_db/address_update_steps.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/update_run.h"
#include "model/repository/address_repositories.h"
#include "platform/clock.h"
#include "platform/http/transport_error.h"
#include "platform/release_on_worker.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

namespace Key = PreferenceKey;
using address_update_steps::replyOrFailure;
using address_update_steps::RunPtr;
using AddressUpdateBlocksCancelFlag = std::shared_ptr<const std::atomic_bool>;

// ---- Block deletions ----

// Deletes one partition's codes in batches; answers how many records went.
template <class R>
qint64 deleteBatchesByCode(WriteCollection<R> &collection, const QStringList &codes, const std::atomic_bool &cancelled)
{
    QList<qint64> ids;
    ids.reserve(codes.size());
    for (const QString &code : codes) {
        try {
            ids.append(addressCodeId(code));
        } catch (const AddressCodeError &error) {
            // Refusing the page instead would refuse it at every run and stop the block pass for good.
            log.error(u"skipped the deleted block code "_s + code + u": "_s + error.message());
        }
    }
    qint64 total = 0;
    for (qsizetype offset = 0; offset < ids.size() && !cancelled.load(); offset += AddressUpdate::kDeleteBatchSize) {
        const QList<qint64> batch = ids.mid(offset, AddressUpdate::kDeleteBatchSize);
        try {
            total += collection.deleteAll(batch);
        } catch (...) {
            log.error(u"【テスト】バッチ削除エラー (batch: "_s + QString::number(offset) + u'-' +
                      QString::number(offset + AddressUpdate::kDeleteBatchSize) + u"): "_s +
                      exceptionText(std::current_exception()));
            // The batch's savepoint has undone only the batch; the page must not commit without it.
            throw;
        }
    }
    return total;
}

// ---- The block pass ----

// Thrown out of a page's transaction when a cancel came before its rows were put, so that the page rolls
// back whole and is fetched again at the next run: deletions cut short must not commit with the page.
class PageCancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "the block page was cancelled"; }
};

template <Block1Partition Part>
void addressUpdateBlocksPutBlocks(WriteTxn &txn, const QList<std::shared_ptr<Block1PartOf<Part>>> &blocks)
{
    if (!blocks.isEmpty()) {
        txn.collection(block1PartSchema<Part>()).putAll(blocks);
    }
}

void writeBlockPage(WriteTxn &txn, const Block1PartLists &parts, const QStringList &deletedCodes,
                    const AddressUpdateBlocksCancelFlag &cancelled)
{
    if (!deletedCodes.isEmpty()) {
        AddressUpdate::deleteBlock1With(deletedCodes, txn, *cancelled);
    }
    if (cancelled->load()) {
        throw PageCancelled();
    }
    std::apply([&txn](const auto &...lists) { (addressUpdateBlocksPutBlocks(txn, lists), ...); }, parts);
}

// The rows of a page sorted into their partitions. A row without partition is left out (with a debug line);
// so is a row whose code has no id, which the put would refuse at every run.
Block1PartLists storableBlocks(const ConstList<std::shared_ptr<Block1>> &rows)
{
    Block1PartLists parts;
    for (const std::shared_ptr<Block1> &row : rows) {
        try {
            static_cast<void>(addressCodeId(row->block1Code));
        } catch (const AddressCodeError &error) {
            log.error(u"skipped the block "_s + row->block1Code + u": "_s + error.message());
            continue;
        }
        std::optional<Block1PartRecord> record = row->convertToSubIsarEntity();
        if (record) {
            std::visit(
                [&parts](auto &stored) {
                    std::get<QList<std::remove_cvref_t<decltype(stored)>>>(parts).append(std::move(stored));
                },
                *record);
        }
    }
    return parts;
}

// Without repetitions, in the order of first occurrence.
QStringList uniqueCodes(const QStringList &codes)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &code : codes) {
        if (!seen.contains(code)) {
            seen.insert(code);
            unique.append(code);
        }
    }
    return unique;
}

// One page of the block pass. Yields the page that follows, or nothing when the pass stops here: its last
// page applied, a cancel, or a cancelled request.
QCoro::Task<std::optional<qint64>> fetchBlock1Page(RunPtr run, std::shared_ptr<Block1sRepository> repository,
                                                   QString updatedAt, qint64 page)
{
    if (run->cancelled()) {
        co_return std::nullopt;
    }
    const std::optional<QString> since = updatedAt;
    Result<ApiBlock1Diff> fetched = co_await repository->fetchBlock1sDiff(page, since);
    // A page of thousands of blocks is let go on a worker, however this ends.
    const ReleasedOnWorker<Result<ApiBlock1Diff>> result(std::move(fetched));
    const std::optional<ApiBlock1Diff> reply = replyOrFailure(*run, *result, u"failed: fetch block1s"_s);
    if (!reply) {
        co_return std::nullopt;
    }

    const QString latest = reply->latestUpdatedAt.value_or(QString());
    const QString seen = SharedPreference::getString(Key::kBlock1LatestUpdatedAt).value_or(QString());
    if (!seen.isEmpty() && latest != seen) {
        // The data changed on the server during the pass: start it again under the new change time.
        co_await SharedPreference::setString(Key::kBlock1LatestUpdatedAt, latest);
        co_await SharedPreference::setInt(1);
        co_return 1;
    }

    const QStringList received = reply->deletedIds ? reply->deletedIds->list() : QStringList();
    log.info(u"[Block1sWithPagination] Fetched Block1s - Page: "_s + QString::number(page) + u", Fetched: "_s +
             QString::number(reply->block1s.size()) + u", Deleted: "_s + QString::number(received.size()) +
             u" , lastUpdateAt: "_s + latest);
    const AddressUpdateBlocksCancelFlag cancelled = run->isCancelled;
    bool pageCancelled = false;
    try {
        QCoro::Task<> written =
            run->database->write(&writeBlockPage, storableBlocks(reply->block1s), uniqueCodes(received), cancelled);
        co_await written;
    } catch (const PageCancelled &) {
        pageCancelled = true;
    }
    if (pageCancelled) {
        co_return std::nullopt;
    }

    if (!reply->nextPage) {
        co_await SharedPreference::setInt(0);
        co_await SharedPreference::setString(Key::kBlock1UpdatedAt, latest);
        const QString betweenPasses;
        co_await SharedPreference::setString(Key::kBlock1LatestUpdatedAt, betweenPasses);
        co_return std::nullopt;
    }
    if (seen.isEmpty()) {
        // The first applied page pins the pass's change time.
        co_await SharedPreference::setString(Key::kBlock1LatestUpdatedAt, latest);
    }
    const qint64 next = *reply->nextPage;
    co_await SharedPreference::setInt(next);
    co_return next;
}

} // namespace

QCoro::Task<> address_update_steps::fetchBlock1sPaginated(RunPtr run, QString updatedAt)
{
    const qint64 stored = SharedPreference::getInt().value_or(0);
    std::optional<qint64> page = stored > 0 ? stored : 1;
    const std::shared_ptr<Block1sRepository> repository = run->scope().read(block1sRepositoryProvider);
    // A loop, not a call of itself: each page's rows are released before the next page comes.
    while (page) {
        QCoro::Task<std::optional<qint64>> step = fetchBlock1Page(run, repository, updatedAt, *page);
        page = co_await step;
    }
}

void AddressUpdate::deleteBlock1With(const QStringList &codes, WriteTxn &txn, const std::atomic_bool &cancelled)
{
    std::array<QStringList, kBlock1Partitions.size()> byPartition;
    for (const QString &code : codes) {
        if (cancelled.load()) {
            return;
        }
        if (const std::optional<Block1Partition> partition = block1PartitionOf(code)) {
            byPartition[static_cast<std::size_t>(*partition)].append(code);
        }
    }
    for (std::size_t i = 0; i < kBlock1Partitions.size(); ++i) {
        if (byPartition[i].isEmpty() || cancelled.load()) {
            continue;
        }
        withBlock1PartSchema(kBlock1Partitions[i], [&](const auto &schema) {
            auto collection = txn.collection(schema);
            return deleteBatchesByCode(collection, byPartition[i], cancelled);
        });
    }
}

} // namespace hv
