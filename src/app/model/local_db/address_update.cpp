/*
 * Brings the stored address levels up to date from the server's change lists. Each upper level
 * takes the same path: read its stored change time, ask its repository for what changed since,
 * then let applyLevel write records and deletions and store the new change time. Town rows pass a
 * check of their codes before that. fetchAddressOf fixes the order of the levels, runs the block
 * work after them and marks the run as failed when something throws. The coroutines share one
 * UpdateRun, which supplies the database, the repositories, the change times and the progress
 * flags.
 */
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
#include "model/local_db/address_update_steps.h"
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
using address_update_steps::fetchBlock1sPaginated;
using address_update_steps::replyOrFailure;
using address_update_steps::RunPtr;
using detail::UpdateRun;
using AddressUpdateCancelFlag = std::shared_ptr<const std::atomic_bool>;

// Takes the time from the run's clock, not straight from the system; used for the log lines around
// the block clean-up.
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

// Keeps the order of the codes but may return fewer ids than codes, because an unreadable code
// costs only itself. Under the decimal rule "13", "x", "27" gives 13 and 27.
QList<qint64> deletedIdsOf(const QStringList &codes, DeletedCodeRule rule)
{
    QList<qint64> ids;
    ids.reserve(codes.size());
    for (const QString &code : codes) {
        if (rule == DeletedCodeRule::decimal) {
            if (const std::optional<qint64> id = parseDecimalInt64(code)) {
                ids.append(*id);
            }
            // A decimal code ends here whether or not it was a number, so it never reaches the
            // packer below.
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

// Closes the gaps in place, with kept as the next free slot. Of three rows whose second has a bad
// code, the first stays at 0, the third moves from 2 to 1, and the list is cut to 2. The list
// comes by value, so a caller that still shares it sees no change.
template <class R>
QList<std::shared_ptr<R>> storableRows(QList<std::shared_ptr<R>> rows, QString R::*code)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        try {
            // A trial run: the id is thrown away and only the exception counts. The town schemas
            // derive their ids with the same function, so a code that passes here also gets an id
            // in the put.
            static_cast<void>(addressCodeId((*rows.at(i)).*code));
        } catch (const AddressCodeError &error) {
            log.error(u"skipped the town "_s + (*rows.at(i)).*code + u": "_s + error.message());
            continue;
        }
        // Until the first skipped row the two indexes are equal and nothing has to move.
        if (kept != i) {
            rows[kept] = std::move(rows[i]);
        }
        ++kept;
    }
    // Cuts off what is left behind the kept rows: skipped rows and pointers emptied by the moves,
    // which must not reach the put.
    rows.resize(kept);
    return rows;
}

// Runs inside one write transaction. The puts come first, so a record that the reply both lists
// and deletes ends up deleted.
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
    // Has to be worked out before records is moved into the write. It counts the raw codes, so a
    // reply whose only deleted code was unreadable still counts as a change.
    const bool changed = !records.isEmpty() || !deletedCodes.isEmpty();
    QCoro::Task<> written = run->database->write(&putAndDelete<R>, schema, std::move(records), deletedIds);
    co_await written;
    const QString changeTime = latestUpdatedAt.value_or(QString());
    // A stop between the write and this line leaves the old change time, so the next run asks for
    // the same changes again and puts them under the same ids.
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
    // Without a reply the level ends with its records and change time untouched, and the step goes
    // on to the cities.
    if (!reply) {
        co_return;
    }
    QCoro::Task<bool> applying =
        applyLevel(run, &prefectureSchema(), reply->prefectures.list(), reply->deletedIds, DeletedCodeRule::decimal,
                   reply->latestUpdatedAt, Key::kPrefectureUpdatedAt);
    const bool changed = co_await applying;
    // An empty change list leaves the provider alone; a run may also have no container, in which
    // case there is nothing to invalidate.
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

// Follows the path of the levels above, but filters the rows first and invalidates no provider, so
// the answer of applyLevel goes unused.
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
    // The filter has to come before applyLevel, which puts all rows in a single transaction that
    // one bad code would fail.
    QList<std::shared_ptr<Town2>> towns = AddressUpdate::storableTowns(reply->town2s.list());
    QCoro::Task<bool> applying = applyLevel(run, &town2Schema(), std::move(towns), reply->deletedIds,
                                            DeletedCodeRule::addressCode, reply->latestUpdatedAt, Key::kTown2UpdatedAt);
    co_await applying;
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

        // Read before the clean-up starts, so the block pass works from the change time stored at
        // this point.
        const QString blockUpdatedAt = run->latestUpdatedAt(Key::kBlock1UpdatedAt);
        log.info(u"start time: "_s + localTimeNow(*run));
        // The AddressUpdate is a temporary that is gone before the await on the next line, so the
        // clean-up must hold the run and not reach back to this object.
        QCoro::Task<> cleanup = AddressUpdate(run).cleanupBlock1DataInconsistency();
        co_await cleanup;
        log.info(u"end time: "_s + localTimeNow(*run));
        QCoro::Task<> blocks = fetchBlock1sPaginated(run, blockUpdatedAt);
        co_await blocks;

        // Reached only when nothing above has thrown; a level that returned early for want of a
        // reply does not hold it back.
        run->raise(&SetupLocalDbState::didSetupAddress);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        run->raise(&SetupLocalDbState::hasError);
        log.error(u"fetchAddress error: "_s + exceptionText(error));
        // Throws the caught exception on with its type intact, so the caller can still tell the
        // kinds of failure apart.
        std::rethrow_exception(error);
    }
}

} // namespace

AddressUpdate::AddressUpdate(std::shared_ptr<detail::UpdateRun> run) : _run(std::move(run)) {}

QCoro::Task<> AddressUpdate::fetchAddress()
{
    // Not a coroutine itself: fetchAddressOf takes the pointer by value, so its frame owns a share
    // of the run and needs nothing of this object.
    return fetchAddressOf(_run);
}

QList<std::shared_ptr<Town1>> AddressUpdate::storableTowns(QList<std::shared_ptr<Town1>> rows)
{
    // Must name the member from which the schema derives the id; with another one, rows could pass
    // the check and still fail the put.
    return storableRows(std::move(rows), &Town1::town1Code);
}

QList<std::shared_ptr<Town2>> AddressUpdate::storableTowns(QList<std::shared_ptr<Town2>> rows)
{
    return storableRows(std::move(rows), &Town2::town2Code);
}

} // namespace hv
