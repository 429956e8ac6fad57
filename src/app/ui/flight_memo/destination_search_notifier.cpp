/*
 * Puts rendezvous points into the order of the destination results. Each point gets its key once,
 * the pairs are sorted by key alone, and the pointers are then moved into a new list. The caller's
 * list is left as it was.
 */
#include "ui/flight_memo/destination_search_notifier.h"

#include <algorithm>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace hv {

DestinationSortKey DestinationSortKey::of(const RendezvousPoint &point)
{
    // A missing code becomes one blank, which sorts before letters and digits, but after a code
    // that is present and empty.
    const auto part = [](const std::optional<QString> &value) { return value ? *value : u" "_s; };
    return {part(point.managementCodeMajor), part(point.managementCodeSub), part(point.gpsNumber),
            point.rendezvousPointId.value_or(0)};
}

bool operator<(const DestinationSortKey &a, const DestinationSortKey &b)
{
    // QString's operator< compares UTF-16 code units.
    return std::tie(a.managementCodeMajor, a.managementCodeSub, a.gpsNumber, a.rendezvousPointId) <
           std::tie(b.managementCodeMajor, b.managementCodeSub, b.gpsNumber, b.rendezvousPointId);
}

QList<std::shared_ptr<RendezvousPoint>> sortedByDestinationSortKey(const QList<std::shared_ptr<RendezvousPoint>> &list)
{
    std::vector<std::pair<DestinationSortKey, std::shared_ptr<RendezvousPoint>>> keyed;
    keyed.reserve(static_cast<std::size_t>(list.size()));
    for (const auto &point : list) {
        // Dereferences each pointer, so the list must hold no null.
        keyed.emplace_back(DestinationSortKey::of(*point), point);
    }
    // Stable, so points with fully equal keys, such as two without an id, keep their incoming
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<std::shared_ptr<RendezvousPoint>> sorted;
    sorted.reserve(list.size());
    for (auto &[key, point] : keyed) {
        sorted.append(std::move(point));
    }
    return sorted;
}

} // namespace hv
