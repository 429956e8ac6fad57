#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QString>

#include "ui/map/lat_lon_pin_notifier.h"

class QPainter;
class QWidget;

namespace hv {

class ProviderContainer;

// Where the parts of a latitude/longitude pin lie, in the map's logical pixels: the pin image with its bottom
// centre on the point, the bubble above it holding the text, the copy button and, when the point can go to
// today's flight memo, the add button.
struct LatLonMapMarkerGeometry final {
    static constexpr qreal kBubbleWidth = 245;
    // Room for the add button.
    static constexpr qreal kEditableBubbleWidth = kBubbleWidth + 56;
    static constexpr qreal kBubbleHeight = 60;
    static constexpr qreal kBubbleLift = 78;
    static constexpr qreal kTextSize = 12;

    QRectF pinRect;
    QRectF bubbleRect;
    QRectF textRect;
    QRectF copyRect;
    std::optional<QRectF> addRect;

    // On the pin or its bubble.
    [[nodiscard]] bool contains(QPointF position) const;
};

[[nodiscard]] LatLonMapMarkerGeometry layoutLatLonMapMarker(const LatLonMapMarker &marker, bool canBeEditedFlightMemo);
// The pin with its shadow, the bubble with its text and the buttons.
void paintLatLonMapMarker(QPainter &painter, const LatLonMapMarker &marker, const LatLonMapMarkerGeometry &geometry);

// The pin's add button: appends the point as "(座標指定)" to today's flight memo, after the user's base when
// the memo is empty, tells the outcome in a notice over `context`, and saves the memo without waiting.
class AddFlightMemoButtonForMapMaker final
{
public:
    AddFlightMemoButtonForMapMaker(double latitude, double longitude) : _latitude(latitude), _longitude(longitude) {}

    void press(ProviderContainer &container, QWidget *context) const;

private:
    double _latitude;
    double _longitude;
};

} // namespace hv
