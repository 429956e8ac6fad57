#pragma once

#include <variant>
#include <vector>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

class QPainter;

namespace hv {

class MapPainterInformation;
struct AirspaceZones;

// The zones to draw for one viewport, in screen positions (logical pixels) and drawing order: control-zone
// circles, control-zone outlines, information-zone circles, information-zone outlines.
struct AirspaceScene final {
    struct Circle {
        QPointF centre;
        double radius = 0;

        friend bool operator==(const Circle &, const Circle &) = default;
    };
    using Zone = std::variant<Circle, QPolygonF>;

    std::vector<Zone> zones;
};

// Builds and paints the airspace overlay: translucent blue zones with an opaque blue outline.
struct AirspacePainter final {
    AirspacePainter() = delete;

    // About five nautical miles.
    static constexpr double kCircleRadiusMetres = 9259.996629361;
    static constexpr double kStrokeWidth = 3.0;

    // The visible area in degrees from the four screen edges: left = west longitude, top = south latitude,
    // a negative extent counting as none.
    [[nodiscard]] static QRectF visibleArea(const MapPainterInformation &viewport);
    // The circles' radius in logical pixels at a latitude: the ground resolution of the tiles shrinks with
    // the cosine of the latitude.
    [[nodiscard]] static double circleRadius(double latitude, const MapPainterInformation &viewport);
    // The zones near the visible area, converted to the screen.
    [[nodiscard]] static AirspaceScene buildScene(const AirspaceZones &zones, const MapPainterInformation &viewport);
    // The zones near `area` of the map (logical pixels, which may reach beyond the map), converted to the screen.
    [[nodiscard]] static AirspaceScene buildScene(const AirspaceZones &zones, const MapPainterInformation &viewport,
                                                  const QRectF &area);
    // Paints the scene into `bounds`, the map area. A circle over the whole area fills it; any other circle is
    // drawn as a polygon clipped to the area, since at zoom 17 the radius passes 15,000 pixels and the painter
    // would flatten the whole curve.
    static void paint(QPainter &painter, const AirspaceScene &scene, const QRectF &bounds);
};

} // namespace hv
