/*
 * Keeps the last scene's markers in plane coordinates and compares each new scene with them,
 * giving back the areas whose paint differs. A marker's map position less the plane's move is its
 * place on the plane, so a pan leaves that place the same. The comparison and the record it leaves
 * for the next call are both made in prepare; paint keeps no state and draws straight from the
 * scene it is given, so it needs the scene and plane that prepare last saw.
 */
#include "ui/map/marker/map_marker_plane.h"

#include <cmath>

#include <QPainter>

#include "ui/map/marker/map_marker_painter.h"

namespace hv {

namespace {

// Positions are compared beyond the projection's rounding errors: far below a device pixel.
constexpr qreal kTolerance = 1e-3;
// More changed markers than this change everything: painting the whole picture is then as cheap.
constexpr qsizetype kMostChanged = 32;

bool nearlyEqual(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance;
}

} // namespace

// Leaves out `at`, which prepare compares with a tolerance; the look itself must match exactly.
bool MapMarkerPlane::Placed::looksLike(const Placed &other) const
{
    return key == other.key && shape == other.shape && imagePath == other.imagePath && pinSize == other.pinSize &&
           bubble == other.bubble && text == other.text && fill == other.fill && selected == other.selected &&
           textSize == other.textSize;
}

MapMarkerPlane::Placed MapMarkerPlane::placementOf(const MapMarkerItem &item, QPointF move)
{
    const MapMarkerGeometry &geometry = item.geometry;
    const QPointF at = geometry.pinRect.topLeft();
    // The kind fills the upper 32 bits and the source the lower: kind 2 with source 5 gives
    // 8589934597. The cast to quint32 keeps a negative source from spilling into the kind's bits.
    Placed placed{.key = (quint64(item.kind) << 32) | quint32(item.source),
                  .shape = geometry.shape,
                  .imagePath = item.marker.imagePath,
                  .pinSize = geometry.pinRect.size(),
                  .bubble = std::nullopt,
                  .text = {},
                  .fill = 0,
                  .selected = false,
                  .textSize = 0,
                  .at = at - move,
                  .bounds = geometry.paintBounds().translated(-at)};
    // Only a bubble that shows paints its text and colours.
    if (geometry.shape == MapMarkerGeometry::Shape::pin && geometry.bubbleRect) {
        placed.bubble = geometry.bubbleRect->translated(-at);
        placed.text = item.marker.text;
        placed.fill = item.marker.bubbleColor.rgba();
        placed.selected = item.marker.isSelected;
        placed.textSize = item.marker.bubbleTextSize;
    }
    return placed;
}

MapPlaneChange MapMarkerPlane::prepare(const MapMainMarkersScene &scene, const std::optional<MapPlane> &plane,
                                       bool onlyMoved)
{
    if (!plane) {
        _placed.clear();
        _index.clear();
        _held = false;
        return {};
    }
    // The record stays valid as it is, because a pan changes the move and not the places on the
    // plane.
    if (onlyMoved && _held && !plane->fresh) {
        return {};
    }
    std::vector<Placed> now;
    now.reserve(scene.items.size());
    for (const MapMarkerItem &item : scene.items) {
        now.push_back(placementOf(item, plane->move));
    }
    MapPlaneChange change;
    // With nothing held, or on a fresh plane, there is nothing to compare with: the markers are
    // only recorded for the next call.
    if (_held && !plane->fresh) {
        std::vector<bool> kept(_placed.size(), false);
        // The drawing order holds while the markers found keep their order of the last scene.
        std::size_t highest = 0;
        bool any = false;
        for (const Placed &placed : now) {
            const auto found = _index.constFind(placed.key);
            if (found == _index.cend()) {
                change.areas << placed.area();
                continue;
            }
            const Placed &before = _placed[*found];
            kept[*found] = true;
            // If the last order was A, B, C and the new one is B, C, A, then B and C pass and only
            // A, at index 0 below the highest 2, counts as moved. `any` lets the first marker
            // found pass even at index 0.
            const bool inOrder = !any || *found > highest;
            if (!inOrder || !before.looksLike(placed) || !nearlyEqual(before.at, placed.at)) {
                // Both areas are needed: the old one to clear what was painted there, the new one
                // to paint it.
                change.areas << before.area() << placed.area();
            }
            if (inOrder) {
                highest = *found;
            }
            any = true;
        }
        for (std::size_t i = 0; i < _placed.size(); ++i) {
            if (!kept[i]) {
                change.areas << _placed[i].area();
            }
        }
        // A marker changed in place adds two areas, one that came or went adds one: 33 moved
        // markers make 66, above the limit of 64.
        if (change.areas.size() > 2 * kMostChanged) {
            change = {.all = true};
        }
    }
    // Only now may the old markers go, since the loops above read them through `_index`; the index
    // holds positions in this vector and must be rebuilt with it.
    _placed = std::move(now);
    _index.clear();
    _index.reserve(qsizetype(_placed.size()));
    for (std::size_t i = 0; i < _placed.size(); ++i) {
        _index.insert(_placed[i].key, i);
    }
    _held = true;
    return change;
}

void MapMarkerPlane::paint(QPainter &painter, const QRectF &area, const MapPlane &plane,
                           const MapMainMarkersScene &scene, MapMarkerPainter &markers)
{
    const QRectF inMap = area.translated(plane.move);
    for (const MapMarkerItem &item : scene.items) {
        if (!item.geometry.paintBounds().intersects(inMap)) {
            continue;
        }
        // On the plane, where the picture's other markers were painted.
        MapMarkerGeometry geometry = item.geometry;
        // The same shift as in placementOf, so the paint falls within the areas prepare reported.
        geometry.pinRect.translate(-plane.move);
        if (geometry.bubbleRect) {
            geometry.bubbleRect->translate(-plane.move);
        }
        markers.paint(painter, item.marker, geometry);
    }
}

} // namespace hv
