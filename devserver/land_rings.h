#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// The land data of the development server's map tiles: closed rings of land polygons (outer edges and holes
// alike) as longitude and latitude in degrees. Only QtCore, so the converter program stays small.
namespace hv::dev {

// One closed ring: (longitude, latitude) points, the first one not repeated at the end.
using LandRing = QList<QPointF>;

// The area the prepared data covers, Japan and its neighbours: x is longitude 120 to 150 degrees east, y latitude
// 20 to 47 degrees north. Tiles are sea outside it.
inline constexpr QRectF kLandBox{120.0, 20.0, 30.0, 27.0};

// The smallest rectangle holding the points (x longitude, y latitude).
[[nodiscard]] QRectF boundsOf(const QList<QPointF> &points);

// The ring cut to the rectangle (Sutherland-Hodgman): inside the rectangle it encloses what the ring does, so
// the even-odd rule over cut rings gives the same land there. Stretches outside become runs along the edges.
[[nodiscard]] QList<QPointF> clipRing(const QList<QPointF> &ring, const QRectF &rectangle);

// The rings of every Polygon and MultiPolygon of a GeoJSON text (a FeatureCollection, a Feature, a
// GeometryCollection or a bare geometry) that meet the box, each cut to it; rings left without area are dropped.
// nullopt with the reason in error when the text is not such GeoJSON.
[[nodiscard]] std::optional<QList<LandRing>> landRingsFromGeoJson(const QByteArray &json, const QRectF &box,
                                                                  QString *error);

// The prepared file: the 8 bytes "HVLAND01", the ring count (uint32), then per ring its point count (uint32) and
// that many float32 pairs of longitude and latitude; little-endian.
[[nodiscard]] QByteArray encodeLandRings(const QList<LandRing> &rings);
// nullopt with the reason in error when the bytes are not a whole prepared file.
[[nodiscard]] std::optional<QList<LandRing>> decodeLandRings(const QByteArray &bytes, QString *error);
[[nodiscard]] std::optional<QList<LandRing>> readLandRings(const QString &path, QString *error);

} // namespace hv::dev
