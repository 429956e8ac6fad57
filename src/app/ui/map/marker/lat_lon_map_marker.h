#pragma once

#include <functional>

#include <QPointF>
#include <QString>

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

} // namespace hv
