#pragma once

#include <QRectF>

#include "ui/map/marker/map_pin_layer.h"

namespace hv {

// The pin of the last coordinate search, and while the side panel's coordinate tab is open a bubble with the
// point in degrees, minutes and seconds. It has no tap action: a tap on it reaches the map.
class CoordinateMapMarker final : public MapPinLayer
{
public:
    static constexpr qreal kBubbleWidth = 170;
    static constexpr qreal kBubbleHeight = 66;
    static constexpr qreal kTextSize = 13;

    CoordinateMapMarker(ProviderContainer &container, MapLayerWidget *map);

    // The bubble and its text while shown.
    [[nodiscard]] const std::optional<QRectF> &bubbleRect();
    [[nodiscard]] const QString &bubbleText();

protected:
    std::optional<MapMarker> build(const MapPainterInformation &viewport) override;
    void paintPin(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry) override;
    [[nodiscard]] QRectF paintBounds(const MapMarkerGeometry &geometry) const override;

private:
    std::optional<QRectF> _bubbleRect;
    QString _bubbleText;
};

// "北緯： " and the latitude, a line break, "東経：" and the longitude, each in degrees, minutes and seconds.
[[nodiscard]] QString coordinateBubbleText(double latitude, double longitude);

} // namespace hv
