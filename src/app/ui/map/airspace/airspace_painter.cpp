#include "ui/map/airspace/airspace_painter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <QPainter>
#include <QPen>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/airspace/airspace_zones.h"

namespace hv {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEquatorMetres = 40075016.686;
// How far, in logical pixels, the polygon of a circle may stray from it.
constexpr double kFlatness = 0.2;

// The length of the longest line from `centre` to a point of `bounds`, and of the shortest.
double farthestDistance(QPointF centre, const QRectF &bounds)
{
    const double dx = std::max(std::abs(centre.x() - bounds.left()), std::abs(centre.x() - bounds.right()));
    const double dy = std::max(std::abs(centre.y() - bounds.top()), std::abs(centre.y() - bounds.bottom()));
    return std::hypot(dx, dy);
}

double nearestDistance(QPointF centre, const QRectF &bounds)
{
    const double dx = std::max({bounds.left() - centre.x(), 0.0, centre.x() - bounds.right()});
    const double dy = std::max({bounds.top() - centre.y(), 0.0, centre.y() - bounds.bottom()});
    return std::hypot(dx, dy);
}

// The part of a polygon on the inner side of one edge of a rectangle (one Sutherland-Hodgman pass).
template <class Inside, class Cross>
QPolygonF clipPass(const QPolygonF &polygon, Inside inside, Cross cross)
{
    QPolygonF result;
    result.reserve(polygon.size() + 4);
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF from = polygon.at(i == 0 ? polygon.size() - 1 : i - 1);
        const QPointF to = polygon.at(i);
        if (inside(to)) {
            if (!inside(from)) {
                result.append(cross(from, to));
            }
            result.append(to);
        } else if (inside(from)) {
            result.append(cross(from, to));
        }
    }
    return result;
}

// The part of a convex polygon within `rect`. The edges that the clip adds run along the rectangle's sides.
QPolygonF clipToRect(QPolygonF polygon, const QRectF &rect)
{
    const auto atX = [](double x) {
        return
            [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
    };
    const auto atY = [](double y) {
        return
            [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
    };
    polygon = clipPass(
        polygon, [&rect](QPointF p) { return p.x() >= rect.left(); }, atX(rect.left()));
    polygon = clipPass(
        polygon, [&rect](QPointF p) { return p.x() <= rect.right(); }, atX(rect.right()));
    polygon = clipPass(
        polygon, [&rect](QPointF p) { return p.y() >= rect.top(); }, atY(rect.top()));
    return clipPass(
        polygon, [&rect](QPointF p) { return p.y() <= rect.bottom(); }, atY(rect.bottom()));
}

// A circle as a polygon whose edges stray at most kFlatness from the arc. The painter would flatten a curve
// along its whole length, which takes tens of milliseconds for the radii of zoom 17; a polygon clips cheaply.
QPolygonF circleOutline(const AirspaceScene::Circle &circle)
{
    const double step = 2 * std::acos(1 - kFlatness / std::max(circle.radius, kFlatness));
    const int count = std::max(3, static_cast<int>(std::ceil(2 * kPi / step)));
    QPolygonF outline;
    outline.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * kPi * i / count;
        outline.append(circle.centre + QPointF(circle.radius * std::cos(angle), circle.radius * std::sin(angle)));
    }
    return outline;
}

void paintCircle(QPainter &painter, const AirspaceScene::Circle &circle, const QRectF &bounds)
{
    const double halfStroke = AirspacePainter::kStrokeWidth / 2;
    if (nearestDistance(circle.centre, bounds) > circle.radius + halfStroke) {
        return;
    }
    // Over the whole map area, with the outline beyond it.
    if (farthestDistance(circle.centre, bounds) < circle.radius - halfStroke) {
        painter.fillRect(bounds, AppStyle::kAirspaceFill);
        return;
    }
    // The edges the clip adds lie outside the map area by more than the stroke's half width, so they never show.
    const QRectF clip = bounds.adjusted(-2 * halfStroke, -2 * halfStroke, 2 * halfStroke, 2 * halfStroke);
    painter.setPen(QPen(AppStyle::kAirspaceOutline, AirspacePainter::kStrokeWidth));
    painter.setBrush(AppStyle::kAirspaceFill);
    painter.drawPolygon(clipToRect(circleOutline(circle), clip));
}

void paintPolygon(QPainter &painter, const QPolygonF &polygon)
{
    painter.setPen(QPen(AppStyle::kAirspaceOutline, AirspacePainter::kStrokeWidth));
    painter.setBrush(AppStyle::kAirspaceFill);
    painter.drawPolygon(polygon);
}

template <class Zone>
void addVisible(AirspaceScene &scene, const QList<Zone> &zones, const QRectF &area,
                const MapPainterInformation &viewport)
{
    for (const Zone &zone : zones) {
        if (!zone.isInsideScreen(area)) {
            continue;
        }
        if constexpr (std::is_same_v<Zone, AirspaceCircle>) {
            const QPointF centre = viewport.calcPinOffsetFromLatLon(zone.point.y(), zone.point.x());
            scene.zones.emplace_back(
                AirspaceScene::Circle{centre, AirspacePainter::circleRadius(zone.point.y(), viewport)});
        } else {
            QPolygonF outline;
            outline.reserve(zone.vertices.size());
            for (const QPointF vertex : zone.vertices) {
                outline.append(viewport.calcPinOffsetFromLatLon(vertex.y(), vertex.x()));
            }
            scene.zones.emplace_back(std::move(outline));
        }
    }
}

} // namespace

namespace {

QRectF degreesOf(const MapPainterInformation &viewport, const QRectF &area)
{
    const double north = viewport.calcLatFromOffset(area.top());
    const double south = viewport.calcLatFromOffset(area.bottom());
    const double west = viewport.calcLonFromOffset(area.left());
    const double east = viewport.calcLonFromOffset(area.right());
    return {west, south, std::max(east - west, 0.0), std::max(north - south, 0.0)};
}

} // namespace

QRectF AirspacePainter::visibleArea(const MapPainterInformation &viewport)
{
    return degreesOf(viewport, QRectF(0, 0, viewport.displayWidth(), viewport.displayHeight()));
}

double AirspacePainter::circleRadius(double latitude, const MapPainterInformation &viewport)
{
    const double metresPerPixel =
        std::cos(latitude * kPi / 180) * kEquatorMetres / std::ldexp(1.0, viewport.zoomLevel() + 8);
    return kCircleRadiusMetres / metresPerPixel * viewport.displayScale();
}

AirspaceScene AirspacePainter::buildScene(const AirspaceZones &zones, const MapPainterInformation &viewport)
{
    return buildScene(zones, viewport, QRectF(0, 0, viewport.displayWidth(), viewport.displayHeight()));
}

AirspaceScene AirspacePainter::buildScene(const AirspaceZones &zones, const MapPainterInformation &viewport,
                                          const QRectF &mapArea)
{
    const QRectF area = degreesOf(viewport, mapArea);
    AirspaceScene scene;
    addVisible(scene, zones.controlZoneCircles, area, viewport);
    addVisible(scene, zones.controlZonePolygons, area, viewport);
    addVisible(scene, zones.informationZoneCircles, area, viewport);
    addVisible(scene, zones.informationZonePolygons, area, viewport);
    return scene;
}

void AirspacePainter::paint(QPainter &painter, const AirspaceScene &scene, const QRectF &bounds)
{
    if (scene.zones.empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const AirspaceScene::Zone &zone : scene.zones) {
        if (const auto *circle = std::get_if<AirspaceScene::Circle>(&zone)) {
            paintCircle(painter, *circle, bounds);
        } else {
            paintPolygon(painter, std::get<QPolygonF>(zone));
        }
    }
    painter.restore();
}

} // namespace hv
