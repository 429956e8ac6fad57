#pragma once

#include <functional>

#include <QList>
#include <QPointF>
#include <QString>

#include "state/notifier.h"
#include "state/provider.h"

namespace hv {

// The pin a right click or long press drops on the map: the point in decimal degrees, where its bottom
// centre is drawn, its bubble text in degrees, minutes and seconds, and the action of its copy button.
struct LatLonMapMarker final {
    QString imagePath = QStringLiteral("asset/image/locate_pin.png");
    QPointF offset;
    std::function<void()> onCopy;
    QString text;
    double latitude = 0.0;
    double longitude = 0.0;
};

// The latitude/longitude pins of the map page (none or one). Every viewport change stores a new empty list,
// and every store notifies, also an empty list over an empty list: listeners rebuild the map's layers from
// it, and the pins of the searches read the viewport without watching it.
class LatLonPinNotifier final : public Notifier<QList<LatLonMapMarker>>
{
public:
    LatLonPinNotifier() : Notifier({}) {}

    void set(QList<LatLonMapMarker> pins) { setState(std::move(pins)); }
    void clear() { setState({}); }

protected:
    bool updateShouldNotify(const QList<LatLonMapMarker> &, const QList<LatLonMapMarker> &) const override
    {
        return true;
    }
};

inline constexpr NotifierProvider<LatLonPinNotifier> latLonPinProvider{ProviderLifetime::autoDispose};

} // namespace hv
