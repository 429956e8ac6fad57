/*
 * Cuts the polygon rings of a GeoJSON document to a box and stores such rings in a compact binary
 * form that can be read back. landRingsFromGeoJson walks the nested objects with GeoJsonRings,
 * which clips each ring through clipRing and collects what still encloses area. encodeLandRings
 * and decodeLandRings are the two ends of one layout and must change together. Failures return
 * nullopt with a reason in error, which must not be null.
 */
#include "land_rings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// Opens every encoded file; decodeLandRings refuses bytes that start otherwise.
constexpr QByteArrayView kMagic = "HVLAND01";
// Rings cut to nothing but runs along the box's edges enclose no land; rounding leaves a little area.
constexpr double kNoArea = 1e-12;

// One pass of the cut: keeps the side of one edge where inside holds; cross gives the point on the edge.
template <typename Inside, typename Cross>
QList<QPointF> keepSide(const QList<QPointF> &ring, Inside inside, Cross cross)
{
    QList<QPointF> kept;
    if (ring.isEmpty()) {
        return kept;
    }
    kept.reserve(ring.size() + 4);
    // Starting from the last point covers the edge that closes the ring. A ring that repeats its
    // first point at the end does no harm: that edge has no length and crosses nothing.
    QPointF previous = ring.last();
    bool previousInside = inside(previous);
    for (const QPointF &point : ring) {
        const bool pointInside = inside(point);
        if (pointInside != previousInside) {
            kept.append(cross(previous, point));
        }
        if (pointInside) {
            kept.append(point);
        }
        previous = point;
        previousInside = pointInside;
    }
    return kept;
}

// Interpolates along the edge: from (0,0) to (10,20) at x = 5 it gives y = 10. keepSide calls it
// only for points on different sides of x, so their x values differ and the division is defined.
// The returned x is the edge itself, free of rounding.
QPointF crossAtX(QPointF a, QPointF b, double x)
{
    return {x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())};
}

QPointF crossAtY(QPointF a, QPointF b, double y)
{
    return {a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y};
}

// Shoelace formula; the absolute value makes the direction of the ring irrelevant. A square with
// sides of 2 sums to 8 and gives 4.
double areaOf(const QList<QPointF> &ring)
{
    double twice = 0;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        twice += ring[j].x() * ring[i].y() - ring[i].x() * ring[j].y();
    }
    return std::abs(twice) / 2;
}

// The same ring without points repeating the one before (the cut leaves some at corners).
LandRing withoutRepeats(const QList<QPointF> &ring)
{
    LandRing kept;
    kept.reserve(ring.size());
    for (const QPointF &point : ring) {
        if (kept.isEmpty() || kept.last() != point) {
            kept.append(point);
        }
    }
    // Also drops a closing point equal to the first, so finished rings are closed only implicitly.
    while (kept.size() > 1 && kept.first() == kept.last()) {
        kept.removeLast();
    }
    return kept;
}

// Descends through collections, features and geometries by handing each list to each together with
// the method that reads its items. The first failure stops the walk. Holes are collected as rings
// of their own, with nothing to mark them.
class GeoJsonRings final
{
public:
    GeoJsonRings(const QRectF &box, QString *error) : _box(box), _error(error) {}

    bool object(const QJsonObject &object)
    {
        const QString type = object.value(u"type").toString();
        if (type == u"FeatureCollection") {
            return each(object.value(u"features"), &GeoJsonRings::object);
        }
        if (type == u"Feature") {
            // A null geometry is valid and adds nothing, while a missing one is undefined and
            // fails. If the nested object fails, fail is called once more here, but the inner
            // reason stays because only the first is kept.
            const QJsonValue geometry = object.value(u"geometry");
            return geometry.isNull() || (geometry.isObject() && this->object(geometry.toObject())) ||
                   fail(u"a feature's geometry is not an object"_s);
        }
        if (type == u"GeometryCollection") {
            return each(object.value(u"geometries"), &GeoJsonRings::object);
        }
        if (type == u"Polygon") {
            return polygon(object.value(u"coordinates"));
        }
        if (type == u"MultiPolygon") {
            return each(object.value(u"coordinates"), &GeoJsonRings::polygon);
        }
        if (type == u"Point" || type == u"MultiPoint" || type == u"LineString" || type == u"MultiLineString") {
            return true; // no area
        }
        return fail(u"unknown GeoJSON type \"%1\""_s.arg(type));
    }

    QList<LandRing> take() { return std::move(_rings); }

private:
    template <typename Value>
    bool each(const QJsonValue &list, bool (GeoJsonRings::*read)(const Value &))
    {
        if (!list.isArray()) {
            return fail(u"a list is missing"_s);
        }
        for (const QJsonValue &item : list.toArray()) {
            // Only object takes a QJsonObject, so its items are checked and converted here;
            // polygon and ring take the plain value and check it themselves.
            if constexpr (std::is_same_v<Value, QJsonObject>) {
                if (!item.isObject()) {
                    return fail(u"a list holds something other than objects"_s);
                }
                if (!(this->*read)(item.toObject())) {
                    return false;
                }
            } else if (!(this->*read)(item)) {
                return false;
            }
        }
        return true;
    }

    bool polygon(const QJsonValue &rings) { return each(rings, &GeoJsonRings::ring); }

    bool ring(const QJsonValue &positions)
    {
        if (!positions.isArray()) {
            return fail(u"a ring is not a list of positions"_s);
        }
        const QJsonArray list = positions.toArray();
        QList<QPointF> points;
        points.reserve(list.size());
        for (const QJsonValue &position : list) {
            const QJsonArray pair = position.toArray();
            // Further numbers in a position, such as a height, are ignored.
            if (pair.size() < 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble()) {
                return fail(u"a position is not a pair of numbers"_s);
            }
            points.append({pair.at(0).toDouble(), pair.at(1).toDouble()});
        }
        // Rings away from the box are skipped without clipping. An empty ring has null bounds,
        // which intersect nothing, so it is passed over here and is no error.
        if (!boundsOf(points).intersects(_box)) {
            return true;
        }
        LandRing cut = withoutRepeats(clipRing(points, _box));
        if (cut.size() >= 3 && areaOf(cut) > kNoArea) {
            _rings.append(std::move(cut));
        }
        return true;
    }

    // Keeps the first reason, the innermost one, which works only if the error text is empty when
    // the walk begins.
    bool fail(const QString &reason)
    {
        if (_error->isEmpty()) {
            *_error = reason;
        }
        return false;
    }

    QRectF _box;
    QString *_error;
    QList<LandRing> _rings;
};

void appendUint32(QByteArray &bytes, quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

// The caller must have checked that four bytes remain. Copying them avoids any demand on the
// alignment of the address.
quint32 uint32At(const char *at)
{
    quint32 value = 0;
    std::memcpy(&value, at, sizeof value);
    return qFromLittleEndian(value);
}

} // namespace

QRectF boundsOf(const QList<QPointF> &points)
{
    if (points.isEmpty()) {
        return {};
    }
    double left = points.first().x();
    double right = left;
    double top = points.first().y();
    double bottom = top;
    for (const QPointF &point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

// Clips against one edge after another, each pass working on the result of the last. For a box
// from 0 to 10 both ways, the ring (-5,0), (5,0), (5,10) becomes (0,5), (0,0), (5,0), (5,10) in
// the left pass, and the other passes leave it alone. A ring that leaves the box and comes back
// stays one ring, its pieces joined by runs along the edge.
QList<QPointF> clipRing(const QList<QPointF> &ring, const QRectF &rectangle)
{
    if (rectangle.contains(boundsOf(ring))) {
        return ring;
    }
    const double left = rectangle.left();
    const double right = rectangle.right();
    const double top = rectangle.top();
    const double bottom = rectangle.bottom();
    QList<QPointF> cut = keepSide(
        ring, [left](QPointF p) { return p.x() >= left; },
        [left](QPointF a, QPointF b) { return crossAtX(a, b, left); });
    cut = keepSide(
        cut, [right](QPointF p) { return p.x() <= right; },
        [right](QPointF a, QPointF b) { return crossAtX(a, b, right); });
    cut = keepSide(
        cut, [top](QPointF p) { return p.y() >= top; }, [top](QPointF a, QPointF b) { return crossAtY(a, b, top); });
    return keepSide(
        cut, [bottom](QPointF p) { return p.y() <= bottom; },
        [bottom](QPointF a, QPointF b) { return crossAtY(a, b, bottom); });
}

std::optional<QList<LandRing>> landRingsFromGeoJson(const QByteArray &json, const QRectF &box, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A failed parse leaves a null document; valid JSON with an array at the top is not null and
    // gets the other reason.
    if (!document.isObject()) {
        *error = document.isNull() ? u"not JSON: "_s + parseError.errorString() : u"not a GeoJSON object"_s;
        return std::nullopt;
    }
    error->clear();
    GeoJsonRings reader(box, error);
    if (!reader.object(document.object())) {
        return std::nullopt;
    }
    return reader.take();
}

// Layout: the magic, the number of rings, then for each ring its number of points and two 32-bit
// floats per point, all little-endian. One ring of 3 points takes 8 + 4 + 4 + 24 = 40 bytes.
// Coordinates are narrowed from double, so decoding returns them rounded to float.
QByteArray encodeLandRings(const QList<LandRing> &rings)
{
    qsizetype size = kMagic.size() + 4;
    for (const LandRing &ring : rings) {
        size += 4 + ring.size() * 8;
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(kMagic);
    appendUint32(bytes, static_cast<quint32>(rings.size()));
    for (const LandRing &ring : rings) {
        appendUint32(bytes, static_cast<quint32>(ring.size()));
        for (const QPointF &point : ring) {
            appendUint32(bytes, std::bit_cast<quint32>(static_cast<float>(point.x())));
            appendUint32(bytes, std::bit_cast<quint32>(static_cast<float>(point.y())));
        }
    }
    return bytes;
}

std::optional<QList<LandRing>> decodeLandRings(const QByteArray &bytes, QString *error)
{
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + 4) {
        *error = u"not a prepared land file"_s;
        return std::nullopt;
    }
    const char *at = bytes.constData() + kMagic.size();
    const char *const end = bytes.constData() + bytes.size();
    const quint32 ringCount = uint32At(at);
    at += 4;
    QList<LandRing> rings;
    // The count comes from the file, so the reservation is capped by how many rings could fit in
    // the remaining bytes at four bytes each.
    rings.reserve(std::min<qsizetype>(ringCount, (end - at) / 4));
    for (quint32 r = 0; r < ringCount; ++r) {
        if (end - at < 4) {
            *error = u"the file ends inside its rings"_s;
            return std::nullopt;
        }
        const quint32 count = uint32At(at);
        at += 4;
        // Multiplied in 64 bits: a count of 536870912 times 8 would wrap to 0 in 32 bits and pass.
        // The check also comes before reserve, so a false count cannot ask for a huge allocation.
        if (static_cast<quint64>(end - at) < static_cast<quint64>(count) * 8) {
            *error = u"the file ends inside its rings"_s;
            return std::nullopt;
        }
        LandRing ring;
        ring.reserve(count);
        for (quint32 i = 0; i < count; ++i, at += 8) {
            ring.append({std::bit_cast<float>(uint32At(at)), std::bit_cast<float>(uint32At(at + 4))});
        }
        rings.append(std::move(ring));
    }
    if (at != end) {
        *error = u"the file goes on after its rings"_s;
        return std::nullopt;
    }
    return rings;
}

std::optional<QList<LandRing>> readLandRings(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return decodeLandRings(file.readAll(), error);
}

} // namespace hv::dev
