#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace hv {

// An aerodrome's zone with an outline of its own: the vertices in file order (x = longitude, y = latitude, in
// degrees), closed from the last back to the first.
struct AirspacePolygon final {
    QList<QPointF> vertices;

    // Whether the zone is to be drawn for `area`, the visible area in degrees (left = west longitude, top =
    // south latitude): every vertex inside it, or an edge whose bounding box meets it (touching counts), or a
    // corner of the area inside the outline (a zone that encloses the whole view).
    [[nodiscard]] bool isInsideScreen(const QRectF &area) const;
    // Even-odd rule, so a point on a self-crossing outline's overlap counts as outside.
    [[nodiscard]] bool contains(QPointF point) const;

    // The outline of an exception file: a GeoJSON feature whose "geometry" holds "coordinates", the first ring
    // of which is a list of [longitude, latitude] pairs; other rings are ignored. A file without that form,
    // with a pair that is not two numbers, a vertex off the map, or fewer than three vertices gives nothing
    // and is logged with `file`.
    [[nodiscard]] static std::optional<AirspacePolygon> fromJson(const QString &text, const QString &file);

    friend bool operator==(const AirspacePolygon &, const AirspacePolygon &) = default;
};

} // namespace hv
