/*
 * Turns the form's stored search into the list of results and works out the figures shown for a
 * point. readRpList waits for the index and lets the query answer over it. RpSortKey fixes the
 * order that sortedByRpSortKey applies, and figureBaseOf chooses the base from which
 * bearingDistanceTimeText measures.
 */
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "common/constant/user_role.h"
#include "common/extension/distance_azimuth_extension.h"
#include "common/util/vincenty_inverse.h"
#include "model/entity/distance_azimuth.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace rp_search_detail {

QCoro::Task<QList<std::shared_ptr<RendezvousPoint>>> readRpList(Ref ref)
{
    // The query is watched before the wait, so a new search starts a new answer. The local
    // shared_ptr keeps this query alive while the coroutine is suspended.
    const std::shared_ptr<const RpSearchQuery> query = ref.watch(_rpSearchQueryProvider);
    if (!query) {
        co_return QList<std::shared_ptr<RendezvousPoint>>{};
    }
    // The index of the points now stored answers, in the column's order. While it is built (the first time,
    // or again after an update) this waits, and the list shown stays: no reading of the store, and no sort,
    // runs on the UI thread.
    const std::shared_ptr<const RpSearchIndex> index = co_await ref.future(_rpSearchIndexProvider);
    co_return query->answer(*index);
}

} // namespace rp_search_detail

// A missing text becomes " ", while an empty one stays empty and so sorts before it. A sub code
// "ab1" becomes "AB1"; the GPS number keeps its case.
RpSortKey RpSortKey::of(const RendezvousPoint &point)
{
    const auto part = [](const std::optional<QString> &value, bool upper) {
        if (!value) {
            return u" "_s;
        }
        return upper ? value->toUpper() : *value;
    };
    return {part(point.managementCodeSub, true), part(point.managementCodeMajor, true), part(point.gpsNumber, false),
            point.rendezvousPointId.value_or(0)};
}

// GPS numbers compare as text, so "10" comes before "9"; only the id compares as a number.
bool operator<(const RpSortKey &a, const RpSortKey &b)
{
    if (const int c = QString::compare(a.managementCodeSub, b.managementCodeSub); c != 0) {
        return c < 0;
    }
    if (const int c = QString::compare(a.managementCodeMajor, b.managementCodeMajor); c != 0) {
        return c < 0;
    }
    if (const int c = QString::compare(a.gpsNumber, b.gpsNumber); c != 0) {
        return c < 0;
    }
    return a.rendezvousPointId < b.rendezvousPointId;
}

// The given list stays as it is and its entries must not be null, since each one is dereferenced
// for its key.
QList<std::shared_ptr<RendezvousPoint>> sortedByRpSortKey(const QList<std::shared_ptr<RendezvousPoint>> &list)
{
    // One key per row, not per comparison: upper-casing allocates.
    std::vector<RpSortKey> keys;
    keys.reserve(static_cast<std::size_t>(list.size()));
    for (const auto &point : std::as_const(list)) {
        keys.push_back(RpSortKey::of(*point));
    }
    // Positions are sorted instead of the keys, so keys[i] still belongs to list[i]. Keys C, A, B
    // give the order 1, 2, 0.
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    // std::sort does not keep the order of equal elements; the id in the key decides between
    // points with the same codes.
    std::sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    QList<std::shared_ptr<RendezvousPoint>> sorted;
    sorted.reserve(list.size());
    for (const qsizetype i : order) {
        sorted.append(list.at(i));
    }
    return sorted;
}

// Null is an ordinary answer here, which bearingDistanceTimeText shows as "-".
std::shared_ptr<const Location> figureBaseOf(const User *user)
{
    if (user == nullptr) {
        return nullptr;
    }
    const UserRole role = user->authority();
    if (role != UserRole::general && role != UserRole::cs) {
        return nullptr;
    }
    return user->location();
}

QString bearingDistanceTimeText(const Location *base, const RendezvousPoint &point)
{
    // A missing coordinate would measure from 0°N 0°E, thousands of miles off: no figure instead.
    if (base == nullptr || !base->latitude || !base->longitude || !point.latitude || !point.longitude) {
        return u"-"_s;
    }
    // The base goes first because the bearing is taken from it towards the point; swapped
    // arguments would give the way back.
    const DistanceAzimuth result =
        vincentyInverse(*base->latitude, *base->longitude, *point.latitude, *point.longitude);
    const int bearing = DistanceAzimuthExtension::azimuthForDisplay(result);
    const double nauticalMiles = DistanceAzimuthExtension::nauticalMilesForDisplay(result);
    const double kilometres = DistanceAzimuthExtension::kilometresForDisplay(result);
    const double speed = static_cast<double>(base->flightSpeed.value_or(0));
    // Halves round away from zero: 4.4 minutes show as 4, and 4.5 as 5.
    const long minutes = std::lround(DistanceAzimuthExtension::flightTimeForDisplayInMin(result, speed));
    // Each arg fills the lowest marker left, so the calls must keep the order of %1 to %4.
    return u"%1/%2nm %3km/%4分"_s.arg(bearing).arg(nauticalMiles, 0, 'f', 1).arg(kilometres, 0, 'f', 1).arg(minutes);
}

} // namespace hv
