#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/provider/rp_search_query.h"

namespace hv {

// The last search of the form, none before the first; written only by its "検索", never cleared.
inline constexpr StateProvider<std::shared_ptr<const RpSearchQuery>> _rpSearchQueryProvider{
    [](Ref) { return std::shared_ptr<const RpSearchQuery>{}; }};

namespace rp_search_detail {
QCoro::Task<QList<std::shared_ptr<RendezvousPoint>>> readRpList(Ref ref);
} // namespace rp_search_detail

// The points of the last search in the results column's order (RpSortKey); the empty list before the first.
// The index of the stored points answers; a new search or a new reading of the stored points (the index is
// built again) answers again, and the previous list stays while that runs.
inline constexpr FutureProvider<QList<std::shared_ptr<RendezvousPoint>>> rpListProvider{&rp_search_detail::readRpList};

// The order of a result list: the upper-cased sub code, the upper-cased major code, the GPS number (each a
// single blank when missing), compared by UTF-16 code units one after the other, then the id.
struct RpSortKey {
    QString managementCodeSub;
    QString managementCodeMajor;
    QString gpsNumber;
    qint64 rendezvousPointId = 0;

    [[nodiscard]] static RpSortKey of(const RendezvousPoint &point);
    friend bool operator<(const RpSortKey &a, const RpSortKey &b);
};

// The list sorted by RpSortKey.
[[nodiscard]] QList<std::shared_ptr<RendezvousPoint>>
sortedByRpSortKey(const QList<std::shared_ptr<RendezvousPoint>> &list);

// The base the figures start from: the user's base for the roles general and cs, else none.
[[nodiscard]] std::shared_ptr<const Location> figureBaseOf(const User *user);

// Bearing, distance and flight time from the base to the point, as "39/7.8nm 14.4km/5分"; "-" without a base
// or when the base or the point lacks a coordinate.
[[nodiscard]] QString bearingDistanceTimeText(const Location *base, const RendezvousPoint &point);

// The results column's list: the last search's points, sorted already, the last list kept while a search
// runs or failed.
inline constexpr Provider<QList<std::shared_ptr<RendezvousPoint>>> sortedRpListProvider{
    [](Ref ref) {
        const auto list = ref.watch(rpListProvider);
        return list.value().value_or(QList<std::shared_ptr<RendezvousPoint>>{});
    },
    ProviderLifetime::autoDispose};

} // namespace hv
