#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "model/entity/rendezvous_point.h"
#include "state/provider.h"

namespace hv {

// The tabs of the destination search, in their order. No tab offers `address`; it mirrors the side panel's
// menu and shows nothing.
enum class DestinationSearchMenu { rp, address, coordinate };

// Goes with the picker, so the picker always opens on "RP検索".
inline constexpr StateProvider<DestinationSearchMenu> _destinationSearchMenuStateProvider{
    [](Ref) { return DestinationSearchMenu::rp; }, ProviderLifetime::autoDispose};

// The order of the destination results: the major code, the sub code and the GPS number with their case kept
// (each a single blank when missing), compared by UTF-16 code units one after the other, then the id, so
// equal codes keep one order on every read.
struct DestinationSortKey {
    QString managementCodeMajor;
    QString managementCodeSub;
    QString gpsNumber;
    qint64 rendezvousPointId = 0;

    [[nodiscard]] static DestinationSortKey of(const RendezvousPoint &point);
    friend bool operator<(const DestinationSortKey &a, const DestinationSortKey &b);
};

[[nodiscard]] QList<std::shared_ptr<RendezvousPoint>>
sortedByDestinationSortKey(const QList<std::shared_ptr<RendezvousPoint>> &list);

} // namespace hv
