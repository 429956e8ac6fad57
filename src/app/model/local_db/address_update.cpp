#include "model/local_db/address_update.h"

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
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/update_run.h"
#include "model/repository/address_repositories.h"
#include "platform/clock.h"
#include "platform/http/transport_error.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

namespace Key = PreferenceKey;
using detail::UpdateRun;
using RunPtr = std::shared_ptr<UpdateRun>;
using CancelFlag = std::shared_ptr<const std::atomic_bool>;

QString localTimeNow(const UpdateRun &run)
{
    return iso8601String(run.scope().clock().now().toLocalTime());
}

// ---- The four upper levels ----

// How a level reads the codes of its deleted records: the id rule of its puts.
enum class DeletedCodeRule {
    decimal,     // prefectures and cities; a code that is not a number names no record
    addressCode, // towns; a code the packer refuses is skipped with a log line
};

QList<qint64> deletedIdsOf(const QStringList &codes, DeletedCodeRule rule)
{
    QList<qint64> ids;
    ids.reserve(codes.size());
    for (const QString &code : codes) {
        if (rule == DeletedCodeRule::decimal) {
            if (const std::optional<qint64> id = parseDecimalInt64(code)) {
                ids.append(*id);
            }
            continue;
        }
        try {
            ids.append(addressCodeId(code));
        } catch (const AddressCodeError &error) {
            log.error(u"skipped the deleted code "_s + code + u": "_s + error.message());
        }
    }
    return ids;
}

template <class R>
QList<std::shared_ptr<R>> storableRows(QList<std::shared_ptr<R>> rows, QString R::*code)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        try {
            static_cast<void>(addressCodeId((*rows.at(i)).*code));
        } catch (const AddressCodeError &error) {
            log.error(u"skipped the town "_s + (*rows.at(i)).*code + u": "_s + error.message());
            continue;
        }
        if (kept != i) {
            rows[kept] = std::move(rows[i]);
        }
        ++kept;
    }
    rows.resize(kept);
    return rows;
}

template <class R>
void putAndDelete(WriteTxn &txn, const Schema<R> *schema, const QList<std::shared_ptr<R>> &records,
                  const QList<qint64> &deletedIds)
{
    WriteCollection<R> collection = txn.collection(*schema);
    collection.putAll(records);
    // In the reply's order; an id that names no record is passed over.
    collection.deleteAll(deletedIds);
}

// One level's reply in one transaction, then its change time. True when the reply held a record or a
// deleted code.
template <class R>
QCoro::Task<bool> applyLevel(RunPtr run, const Schema<R> *schema, QList<std::shared_ptr<R>> records,
                             std::optional<ConstList<QString>> deleted, DeletedCodeRule rule,
                             std::optional<QString> latestUpdatedAt, QStringView changeTimeKey)
{
    const QStringList deletedCodes = deleted ? deleted->list() : QStringList();
    const QList<qint64> deletedIds = deletedIdsOf(deletedCodes, rule);
    const bool changed = !records.isEmpty() || !deletedCodes.isEmpty();
    QCoro::Task<> written = run->database->write(&putAndDelete<R>, schema, std::move(records), deletedIds);
    co_await written;
    const QString changeTime = latestUpdatedAt.value_or(QString());
    co_await SharedPreference::setString(changeTimeKey, changeTime);
    co_return changed;
}

QCoro::Task<> fetchPrefectures(RunPtr run)
{
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::optional<QString> since = run->latestUpdatedAt(Key::kPrefectureUpdatedAt);
    const std::shared_ptr<PrefecturesRepository> repository = run->scope().read(prefecturesRepositoryProvider);
    const Result<ApiPrefectures> result = co_await repository->fetchPrefecturesDiff(since, token);
    const std::optional<ApiPrefectures> reply = changeListReply(result);
    if (!reply) {
        co_return;
    }
    QCoro::Task<bool> applying =
        applyLevel(run, &prefectureSchema(), reply->prefectures.list(), reply->deletedIds, DeletedCodeRule::decimal,
                   reply->latestUpdatedAt, Key::kPrefectureUpdatedAt);
    const bool changed = co_await applying;
    if (changed && run->container) {
        run->container->invalidate(prefecturesProvider);
    }
}

QCoro::Task<> fetchCities(RunPtr run)
{
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::optional<QString> since = run->latestUpdatedAt(Key::kCityUpdatedAt);
    const std::shared_ptr<CitiesRepository> repository = run->scope().read(citiesRepositoryProvider);
    const Result<ApiCities> result = co_await repository->fetchCitiesDiff(since, token);
    const std::optional<ApiCities> reply = changeListReply(result);
    if (!reply) {
        co_return;
    }
    QCoro::Task<bool> applying = applyLevel(run, &citySchema(), reply->cities.list(), reply->deletedIds,
                                            DeletedCodeRule::decimal, reply->latestUpdatedAt, Key::kCityUpdatedAt);
    const bool changed = co_await applying;
    if (changed && run->container) {
        // Every prefecture's list.
        run->container->invalidate(citiesProvider);
    }
}

// The failure rule of the towns and the blocks: a cancel is ignored; any other failure raises hasError and
// logs the level's own text before the step fails.
template <class Reply>
std::optional<Reply> replyOrFailure(UpdateRun &run, const Result<Reply> &result, const QString &failureText)
{
    if (result.isFailure() && result.exception()->kind() != TransportErrorKind::cancelled) {
        run.raise(&SetupLocalDbState::hasError);
        log.error(failureText);
    }
    return changeListReply(result);
}

QCoro::Task<> fetchTown1s(RunPtr run)
{
    const std::optional<QString> since = run->latestUpdatedAt(Key::kTown1UpdatedAt);
    const std::shared_ptr<Town1sRepository> repository = run->scope().read(town1sRepositoryProvider);
    const Result<ApiTown1Diff> result = co_await repository->fetchTown1sDiff(since);
    const std::optional<ApiTown1Diff> reply = replyOrFailure(*run, result, u"failed: fetch town1"_s);
    if (!reply) {
        co_return;
    }
    QList<std::shared_ptr<Town1>> towns = AddressUpdate::storableTowns(reply->town1s.list());
    QCoro::Task<bool> applying = applyLevel(run, &town1Schema(), std::move(towns), reply->deletedIds,
                                            DeletedCodeRule::addressCode, reply->latestUpdatedAt, Key::kTown1UpdatedAt);
    co_await applying;
}

QCoro::Task<> fetchTown2s(RunPtr run)
{
    const std::optional<QString> since = run->latestUpdatedAt(Key::kTown2UpdatedAt);
    const std::shared_ptr<Town2sRepository> repository = run->scope().read(town2sRepositoryProvider);
    const Result<ApiTown2Diff> result = co_await repository->fetchTown2sDiff(since);
    const std::optional<ApiTown2Diff> reply = replyOrFailure(*run, result, u"failed: fetch town2"_s);
    if (!reply) {
        co_return;
    }
    QList<std::shared_ptr<Town2>> towns = AddressUpdate::storableTowns(reply->town2s.list());
    QCoro::Task<bool> applying = applyLevel(run, &town2Schema(), std::move(towns), reply->deletedIds,
                                            DeletedCodeRule::addressCode, reply->latestUpdatedAt, Key::kTown2UpdatedAt);
    co_await applying;
}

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

using Block1PartLists = std::tuple<QList<std::shared_ptr<Block1Part1>>, QList<std::shared_ptr<Block1Part2>>,
                                   QList<std::shared_ptr<Block1Part3>>, QList<std::shared_ptr<Block1Part4>>,
                                   QList<std::shared_ptr<Block1Part5>>>;

// Thrown out of a page's transaction when a cancel came before its rows were put, so that the page rolls
// back whole and is fetched again at the next run: deletions cut short must not commit with the page.
class PageCancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "the block page was cancelled"; }
};

template <Block1Partition Part>
void putBlocks(WriteTxn &txn, const QList<std::shared_ptr<Block1PartOf<Part>>> &blocks)
{
    if (!blocks.isEmpty()) {
        txn.collection(block1PartSchema<Part>()).putAll(blocks);
    }
}

void writeBlockPage(WriteTxn &txn, const Block1PartLists &parts, const QStringList &deletedCodes,
                    const CancelFlag &cancelled)
{
    if (!deletedCodes.isEmpty()) {
        AddressUpdate::deleteBlock1With(deletedCodes, txn, *cancelled);
    }
    if (cancelled->load()) {
        throw PageCancelled();
    }
    std::apply([&txn](const auto &...lists) { (putBlocks(txn, lists), ...); }, parts);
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
    const Result<ApiBlock1Diff> result = co_await repository->fetchBlock1sDiff(page, since);
    const std::optional<ApiBlock1Diff> reply = replyOrFailure(*run, result, u"failed: fetch block1s"_s);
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
    const CancelFlag cancelled = run->isCancelled;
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

// Resumes the block pass at the stored page, or starts it at page 1. Every page asks for the changes since
// the same updatedAt, the one this run read.
QCoro::Task<> fetchBlock1sPaginated(RunPtr run, QString updatedAt)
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

// ---- The step ----

QCoro::Task<> fetchAddressOf(RunPtr run)
{
    try {
        QCoro::Task<> prefectures = fetchPrefectures(run);
        co_await prefectures;
        QCoro::Task<> cities = fetchCities(run);
        co_await cities;
        QCoro::Task<> town1s = fetchTown1s(run);
        co_await town1s;
        QCoro::Task<> town2s = fetchTown2s(run);
        co_await town2s;

        const QString blockUpdatedAt = run->latestUpdatedAt(Key::kBlock1UpdatedAt);
        log.info(u"start time: "_s + localTimeNow(*run));
        QCoro::Task<> cleanup = AddressUpdate(run).cleanupBlock1DataInconsistency();
        co_await cleanup;
        log.info(u"end time: "_s + localTimeNow(*run));
        QCoro::Task<> blocks = fetchBlock1sPaginated(run, blockUpdatedAt);
        co_await blocks;

        run->raise(&SetupLocalDbState::didSetupAddress);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        run->raise(&SetupLocalDbState::hasError);
        log.error(u"fetchAddress error: "_s + exceptionText(error));
        std::rethrow_exception(error);
    }
}

} // namespace

AddressUpdate::AddressUpdate(std::shared_ptr<detail::UpdateRun> run) : _run(std::move(run)) {}

QCoro::Task<> AddressUpdate::fetchAddress()
{
    return fetchAddressOf(_run);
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

QList<std::shared_ptr<Town1>> AddressUpdate::storableTowns(QList<std::shared_ptr<Town1>> rows)
{
    return storableRows(std::move(rows), &Town1::town1Code);
}

QList<std::shared_ptr<Town2>> AddressUpdate::storableTowns(QList<std::shared_ptr<Town2>> rows)
{
    return storableRows(std::move(rows), &Town2::town2Code);
}

} // namespace hv
