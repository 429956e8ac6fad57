/*
 * Parses one aerodrome's outline from GeoJSON and decides whether it concerns a view. Parsing is
 * all or nothing: outerRing gives up at the first bad vertex, since an outline missing a corner
 * would show a wrong zone, and fromJson logs the reason it reports. The visibility test works in
 * degrees on the stored vertices and falls back on contains for a view that lies within the
 * outline.
 */
#include "ui/map/airspace/airspace_polygon.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "common/util/log.h"
#include "ui/map/airspace/airspace_circle.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qsizetype kMinVertices = 3;

// Edges and corners touching count as overlapping.
bool boxesMeet(QPointF a, QPointF b, const QRectF &area)
{
    // Compares the edge's bounding box, not the edge, so it may say yes too often but never misses
    // a crossing. For an area from 0 to 1 both ways, the edge (-2, 1) to (1, -2) passes outside
    // the corner, yet its box meets the area; the zone is then merely drawn off screen.
    return std::min(a.x(), b.x()) <= area.left() + area.width() && area.left() <= std::max(a.x(), b.x()) &&
           std::min(a.y(), b.y()) <= area.top() + area.height() && area.top() <= std::max(a.y(), b.y());
}

bool holds(const QRectF &area, QPointF point)
{
    return area.left() <= point.x() && point.x() <= area.left() + area.width() && area.top() <= point.y() &&
           point.y() <= area.top() + area.height();
}

// The first ring as vertices, or nothing when any part of it is faulty (the reason goes to `fault`).
std::optional<QList<QPointF>> outerRing(const QJsonDocument &document, QString &fault)
{
    const QJsonValue geometry = document.object().value(u"geometry"_s);
    const QJsonValue coordinates = geometry.toObject().value(u"coordinates"_s);
    // at(0) of an empty array gives an undefined value, so empty "coordinates" also end here.
    if (!geometry.isObject() || !coordinates.isArray() || !coordinates.toArray().at(0).isArray()) {
        fault = u"no outline"_s;
        return std::nullopt;
    }
    const QJsonArray ring = coordinates.toArray().at(0).toArray();
    QList<QPointF> vertices;
    vertices.reserve(ring.size());
    for (qsizetype index = 0; index < ring.size(); ++index) {
        const QJsonArray pair = ring.at(index).toArray();
        // A pair is longitude first, while isOnMap takes latitude first, hence the swapped
        // indices. A position with a third number, such as a height, fails the size test and with
        // it the whole outline.
        if (!ring.at(index).isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble() ||
            !airspace_detail::isOnMap(pair.at(1).toDouble(), pair.at(0).toDouble())) {
            fault = u"vertex %1 is no point on the map"_s.arg(index);
            return std::nullopt;
        }
        vertices.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
    }
    if (vertices.size() < kMinVertices) {
        fault = u"fewer than three vertices"_s;
        return std::nullopt;
    }
    return vertices;
}

} // namespace

bool AirspacePolygon::isInsideScreen(const QRectF &area) const
{
    if (vertices.isEmpty()) {
        return false;
    }
    if (std::all_of(vertices.cbegin(), vertices.cend(), [&area](QPointF vertex) { return holds(area, vertex); })) {
        return true;
    }
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        if (boxesMeet(vertices.at(i), vertices.at((i + 1) % vertices.size()), area)) {
            return true;
        }
    }
    // Reached only when no edge's box meets the area, so the area lies wholly inside or wholly
    // outside the outline. For a zone spanning 130 to 150 by 30 to 40 and a view of 139 to 140 by
    // 35 to 36, no edge is near, but the corner (139, 35) is inside.
    const double right = area.left() + area.width();
    const double bottom = area.top() + area.height();
    return contains({area.left(), area.top()}) || contains({area.left(), bottom}) || contains({right, area.top()}) ||
           contains({right, bottom});
}

bool AirspacePolygon::contains(QPointF point) const
{
    // Counts the edges crossed by a ray from the point towards greater x. For the square (0,0),
    // (4,0), (4,4), (0,4) and the point (1,2), the left side crosses at x = 0, behind the point,
    // and the right side at x = 4, so one toggle gives true. A first vertex repeated at the end
    // adds an edge of no length, whose ends share one y and never toggle.
    bool inside = false;
    qsizetype j = vertices.size() - 1;
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        const QPointF a = vertices.at(i);
        const QPointF b = vertices.at(j);
        // The first test keeps the division away from horizontal edges.
        if ((a.y() > point.y()) != (b.y() > point.y()) &&
            point.x() < (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x()) {
            inside = !inside;
        }
        j = i;
    }
    return inside;
}

std::optional<AirspacePolygon> AirspacePolygon::fromJson(const QString &text, const QString &file)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Stands only if the document is no object; outerRing overwrites it at each of its failures.
    QString fault = u"not a JSON object"_s;
    std::optional<QList<QPointF>> vertices;
    if (document.isObject()) {
        vertices = outerRing(document, fault);
    }
    if (!vertices) {
        log.debug(u"airspace: %1 skipped, %2"_s.arg(file, fault));
        return std::nullopt;
    }
    return AirspacePolygon{std::move(*vertices)};
}

} // namespace hv
