/*
 * Reads stored records from the local database for the shared list providers. Each read is a
 * coroutine that first awaits the open database, then passes a captureless function and its
 * argument to the database's read, where the query runs in a read transaction. Rendezvous points
 * can also be narrowed by a filter or reduced to their distinct fire headquarters. Nothing here
 * watches for changes, so the calling provider must do that before it starts a read.
 */
#include "model/local_db/local_read_providers.h"

#include <QSet>

#include "platform/release_on_worker.h"

namespace hv {

namespace {

// Both filtered reads go through here, so a null filter means every point for the list and for the
// fire headquarters alike.
QList<std::shared_ptr<RendezvousPoint>> queryRendezvousPoints(ReadTxn &txn, const RendezvousPointFilter &filter)
{
    const ReadCollection<RendezvousPoint> points = txn.collection(rendezvousPointSchema());
    // Shown by the management list, whose model may hold the last of them on the UI thread.
    return rowsFreedOnWorker(filter ? points.where(*filter).findAll() : points.query().findAll());
}

} // namespace

QList<FireHeadquartersPair> fireHeadquartersOf(const QList<std::shared_ptr<RendezvousPoint>> &points)
{
    QList<FireHeadquartersPair> result;
    QSet<FireHeadquartersPair> seen;
    for (const auto &point : points) {
        // A missing name becomes an empty one and is dropped below, while a missing id keeps the
        // point under the placeholder id. Points (A, 1), (none, 2), (A, none), (A, 1) give (A, 1),
        // (A, 999999999).
        FireHeadquartersPair pair{point->fireHeadquarters.value_or(QString()),
                                  point->fireHeadquartersId.value_or(kUnknownFireHeadquartersId)};
        if (pair.first.isEmpty() || seen.contains(pair)) {
            continue;
        }
        // Insert copies the pair before the append moves it away; in the other order the set would
        // hold an emptied name and let repeats through.
        seen.insert(pair);
        result.append(std::move(pair));
    }
    return result;
}

namespace local_read_detail {

template <class R>
QCoro::Task<QList<Stored<R>>> readAll(Ref ref, const Schema<R> *schema)
{
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    co_return co_await db->read(
        [](ReadTxn &txn, const Schema<R> *collection) {
            QList<Stored<R>> records = txn.collection(*collection).query().findAll();
            if constexpr (kSharedRecord<R>) {
                // Every record, which the provider and its readers may let go of last on the UI thread.
                return rowsFreedOnWorker(std::move(records));
            } else {
                return records;
            }
        },
        schema);
}

// The template body is visible only in this file, so a provider for a further record type needs
// its own line here or it fails to link.
template QCoro::Task<QList<Stored<RendezvousPoint>>> readAll(Ref, const Schema<RendezvousPoint> *);
template QCoro::Task<QList<Stored<RendezvousPointImage>>> readAll(Ref, const Schema<RendezvousPointImage> *);
template QCoro::Task<QList<Stored<RendezvousPointFile>>> readAll(Ref, const Schema<RendezvousPointFile> *);
template QCoro::Task<QList<Stored<Caution>>> readAll(Ref, const Schema<Caution> *);
template QCoro::Task<QList<Stored<CautionImage>>> readAll(Ref, const Schema<CautionImage> *);
template QCoro::Task<QList<Stored<CautionFile>>> readAll(Ref, const Schema<CautionFile> *);
template QCoro::Task<QList<Stored<Prefecture>>> readAll(Ref, const Schema<Prefecture> *);
template QCoro::Task<QList<Stored<City>>> readAll(Ref, const Schema<City> *);
template QCoro::Task<QList<Stored<LocationGroup>>> readAll(Ref, const Schema<LocationGroup> *);

QCoro::Task<QList<std::shared_ptr<RendezvousPoint>>> readRendezvousPoints(Ref ref, RendezvousPointFilter filter)
{
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    co_return co_await db->read(&queryRendezvousPoints, std::move(filter));
}

QCoro::Task<QList<FireHeadquartersPair>> readFireHeadquarters(Ref ref, RendezvousPointFilter filter)
{
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    co_return co_await db->read(
        [](ReadTxn &txn, const RendezvousPointFilter &condition) {
            // The points are reduced inside the read, so only the pairs reach the awaiting caller.
            return fireHeadquartersOf(queryRendezvousPoints(txn, condition));
        },
        std::move(filter));
}

QCoro::Task<QList<std::shared_ptr<City>>> readCities(Ref ref, QString prefectureCode)
{
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    co_return co_await db->read(
        [](ReadTxn &txn, const QString &code) {
            return txn.collection(citySchema()).where(City::prefectureCodeEqualTo(code)).findAll();
        },
        std::move(prefectureCode));
}

} // namespace local_read_detail

} // namespace hv
