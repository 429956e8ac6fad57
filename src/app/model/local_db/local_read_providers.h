#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "platform/object_store/filter.h"
#include "state/provider.h"

namespace hv {

// A condition on rendezvous points built by a search, or null for every point. Filters have no value
// equality: a family entry belongs to one filter object, so a search builds a new object for new conditions.
using RendezvousPointFilter = std::shared_ptr<const Filter>;

// A fire headquarters named by the stored rendezvous points: its name and its id (kUnknownFireHeadquartersId
// when the point has none).
using FireHeadquartersPair = std::pair<QString, qint64>;
inline constexpr qint64 kUnknownFireHeadquartersId = 999999999;

// The names in result order: nameless points dropped, each distinct pair kept once where it first appears.
[[nodiscard]] QList<FireHeadquartersPair> fireHeadquartersOf(const QList<std::shared_ptr<RendezvousPoint>> &points);

namespace local_read_detail {

// Every record of one collection, in ascending id order, read on the reader connection. Instantiated once,
// in local_read_providers.cpp, for the collections of the providers below: every includer would otherwise
// compile each coroutine again.
template <class R>
QCoro::Task<QList<Stored<R>>> readAll(Ref ref, const Schema<R> *schema);

QCoro::Task<QList<std::shared_ptr<RendezvousPoint>>> readRendezvousPoints(Ref ref, RendezvousPointFilter filter);
QCoro::Task<QList<FireHeadquartersPair>> readFireHeadquarters(Ref ref, RendezvousPointFilter filter);
QCoro::Task<QList<std::shared_ptr<City>>> readCities(Ref ref, QString prefectureCode);

} // namespace local_read_detail

// The lists of stored records that several screens share. Each awaits isarProvider and reads its collection
// once, then keeps the list until it is invalidated (invalidateLocalReadProviders after a fill, or the
// writer that changed the collection).

inline constexpr FutureProvider<QList<std::shared_ptr<RendezvousPoint>>> rendezvousPointProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &rendezvousPointSchema()); }};

// One entry per filter object, disposed with its last listener.
inline constexpr FutureProviderFamily<QList<std::shared_ptr<RendezvousPoint>>, RendezvousPointFilter>
    rendezvousPointQueryableProvider{&local_read_detail::readRendezvousPoints, ProviderLifetime::autoDispose};

// One entry per filter object, disposed with its last listener.
inline constexpr FutureProviderFamily<QList<FireHeadquartersPair>, RendezvousPointFilter>
    fireHeadquartersInRRQueryableProvider{&local_read_detail::readFireHeadquarters, ProviderLifetime::autoDispose};

inline constexpr FutureProvider<QList<std::shared_ptr<RendezvousPointImage>>> rendezvousPointImageProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &rendezvousPointImageSchema()); }};

inline constexpr FutureProvider<QList<std::shared_ptr<RendezvousPointFile>>> rendezvousPointFileProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &rendezvousPointFileSchema()); }};

inline constexpr FutureProvider<QList<std::shared_ptr<Caution>>> cautionsProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &cautionSchema()); }};

inline constexpr FutureProvider<QList<std::shared_ptr<CautionImage>>> cautionImageProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &cautionImageSchema()); }};

inline constexpr FutureProvider<QList<std::shared_ptr<CautionFile>>> cautionFileProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &cautionFileSchema()); }};

// Prefectures in code order (their code is their id).
inline constexpr FutureProvider<QList<std::shared_ptr<Prefecture>>> prefecturesProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &prefectureSchema()); }};

inline constexpr FutureProvider<QList<std::shared_ptr<City>>> allCitiesProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &citySchema()); }};

// The cities whose prefecture code is exactly the argument.
inline constexpr FutureProviderFamily<QList<std::shared_ptr<City>>, QString> citiesProvider{
    &local_read_detail::readCities};

inline constexpr FutureProvider<QList<std::shared_ptr<LocationGroup>>> locationGroupProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &locationGroupSchema()); }};

// The same query as locationGroupProvider with a value of its own, for the side panel.
inline constexpr FutureProvider<QList<std::shared_ptr<LocationGroup>>> locationGroupRPDisplayProvider{
    [](Ref ref) { return local_read_detail::readAll(std::move(ref), &locationGroupSchema()); }};

// Re-reads every provider above, every family entry included. A completed or cancelled fill of the
// database calls it, so that no screen keeps showing the previous company's data.
void invalidateLocalReadProviders(const Ref &ref);
void invalidateLocalReadProviders(ProviderContainer &container);

} // namespace hv
