/*
 * Paints the markers of a scene and, while the map is only panned, copies them from one picture
 * instead of drawing each again. The picture lies on a plane that equals the map's coordinates
 * when it was made; _move is how far the map has shifted since, so plane position plus _move is
 * screen position. paint() first lets followPan check an existing picture against the scene and
 * slide it where needed, drops it on a mismatch, and makes a new one once isPan sees a common
 * shift. Otherwise it draws marker by marker. Each paint stores its visible markers for the next
 * comparison.
 */
#include "ui/map/marker/map_marker_picture.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>
#include <QPainter>

#include "ui/map/marker/map_marker_painter.h"

namespace hv {

namespace {

// Positions are compared beyond the projection's rounding errors: far below a device pixel.
constexpr qreal kTolerance = 1e-3;

// A painter that isn't active has no device and counts as ratio 1.
qreal ratioOf(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

bool nearlyEqual(qreal a, qreal b)
{
    return std::abs(a - b) <= kTolerance;
}

} // namespace

// Compares all that decides a marker's look but not its position. The bounds needn't be compared,
// as they follow from the pin's size and the bubble.
bool MapMarkerPicture::Placed::looksLike(const Placed &other) const
{
    return key == other.key && shape == other.shape && imagePath == other.imagePath && pinSize == other.pinSize &&
           bubble == other.bubble && text == other.text && fill == other.fill && selected == other.selected &&
           textSize == other.textSize;
}

// Describes a marker relative to its pin's top left, so that the same marker elsewhere on the map
// compares equal. With the pin at (88, 176), a bubble at (50, 136.5) is stored at (-38, -39.5).
MapMarkerPicture::Placed MapMarkerPicture::placementOf(const MapMarkerItem &item)
{
    const MapMarkerGeometry &geometry = item.geometry;
    const QPointF at = geometry.pinRect.topLeft();
    // The kind fills the upper 32 bits and the source the lower: kind 1 with source 5 gives
    // 4294967301. The cast to 32 bits keeps a negative source from spilling into the kind.
    Placed placed{.key = (quint64(item.kind) << 32) | quint32(item.source),
                  .shape = geometry.shape,
                  .imagePath = item.marker.imagePath,
                  .pinSize = geometry.pinRect.size(),
                  .bubble = std::nullopt,
                  .text = {},
                  .fill = 0,
                  .selected = false,
                  .textSize = 0,
                  .at = at,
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

// True when the markers seen both now and in the previous paint look the same and all moved by one
// shift. The first such marker sets the shift and the others must match it. Newcomers are skipped,
// and with no marker in common the answer is false. A shift of zero counts too, so an unchanged
// view also qualifies.
bool MapMarkerPicture::isPan(const std::vector<Placed> &visible) const
{
    std::optional<QPointF> move;
    for (const Placed &placed : visible) {
        const auto found = _previousIndex.constFind(placed.key);
        if (found == _previousIndex.cend()) {
            continue;
        }
        const Placed &before = _previous[*found];
        if (!before.looksLike(placed)) {
            return false;
        }
        if (!move) {
            move = placed.at - before.at;
        }
        const QPointF moved = before.at + *move;
        if (!nearlyEqual(moved.x(), placed.at.x()) || !nearlyEqual(moved.y(), placed.at.y())) {
            return false;
        }
    }
    return move.has_value();
}

// Rounded up so that a partly covered last pixel is included: 801 logical pixels at ratio 1.25 are
// 1001.25, hence 1002.
QSize MapMarkerPicture::viewPixels(QSizeF mapSize, qreal ratio) const
{
    return {static_cast<int>(std::ceil(mapSize.width() * ratio)),
            static_cast<int>(std::ceil(mapSize.height() * ratio))};
}

// A move of 10.3 at ratio 1.5 is 15.45 and gives 15. The window check and the blit both use this
// rounding, so the part checked is the part copied.
QPoint MapMarkerPicture::moveInPixels(qreal ratio) const
{
    return {static_cast<int>(std::round(_move.x() * ratio)), static_cast<int>(std::round(_move.y() * ratio))};
}

// Tells whether the picture, slid along if needed, still shows just what the scene would paint.
// `visible` must not be empty. After false the picture no longer fits _move, and the caller has to
// drop it.
bool MapMarkerPicture::followPan(const std::vector<Placed> &visible, const MapMainMarkersScene &scene, QSizeF mapSize,
                                 qreal ratio, MapMarkerPainter &markers)
{
    const auto first = _paintedIndex.constFind(visible.front().key);
    if (first == _paintedIndex.cend()) {
        return false;
    }
    // The first visible marker gives the shift for all: painted at x 100 and now at 130, it makes
    // _move 30, and the map's view then starts at -30 on the plane.
    _move = visible.front().at - _painted[*first].at;
    // The map's pixels on the plane, as the picture is blitted: at the nearest device pixel.
    const QPoint shift = moveInPixels(ratio);
    const QRect window = _picture.windowFor(QRect(-shift, viewPixels(mapSize, ratio)));
    if (window != _picture.window() && !slideTo(window, scene, ratio, markers)) {
        return false;
    }

    // The picture's markers that reach the map now must be those in view, in the same order.
    const QRectF map(QPointF(0, 0), mapSize);
    // Both lists are walked in step because the order decides which marker covers which.
    std::size_t next = 0;
    for (const Placed &painted : _painted) {
        const QPointF at = painted.at + _move;
        if (!painted.bounds.translated(at).intersects(map)) {
            continue;
        }
        // The picture shows a marker on the map that is no longer among the visible ones.
        if (next == visible.size()) {
            return false;
        }
        const Placed &shown = visible[next++];
        if (!painted.looksLike(shown) || !nearlyEqual(at.x(), shown.at.x()) || !nearlyEqual(at.y(), shown.at.y())) {
            return false;
        }
    }
    // Any left over are in view but missing from the picture.
    return next == visible.size();
}

// Moves the picture's window along the plane, keeping the overlap with the old one. All checks
// come before the picture is changed, and the overlap is reused only if it matches the scene
// marker for marker.
bool MapMarkerPicture::slideTo(const QRect &window, const MapMainMarkersScene &scene, qreal ratio,
                               MapMarkerPainter &markers)
{
    // Without an overlap there is nothing to reuse.
    const QRect kept = window & _picture.window();
    if (kept.isEmpty()) {
        return false;
    }
    const auto logical = [ratio](const QRect &pixels) {
        return QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
    };
    const QRectF reach = logical(window);
    const QRectF keptArea = logical(kept);
    // The scene's markers on the plane that reach the new window, and the item each comes from.
    std::vector<Placed> now;
    // Runs parallel to `now`: items[i] is the scene index of now[i].
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        Placed placed = placementOf(scene.items[i]);
        // From the screen back to the plane, where _painted holds its positions.
        placed.at -= _move;
        if (placed.bounds.translated(placed.at).intersects(reach)) {
            now.push_back(std::move(placed));
            items.push_back(i);
        }
    }
    // The part kept must show what the scene would paint there, in the same order.
    const auto reaches = [&keptArea](const Placed &placed) {
        return placed.bounds.translated(placed.at).intersects(keptArea);
    };
    auto before = _painted.cbegin();
    for (const Placed &placed : now) {
        if (!reaches(placed)) {
            continue;
        }
        // The search only moves forward, which checks the order as well. If A, B and C were
        // painted in the kept part and the scene now has A and C, then C meets B and the slide is
        // refused.
        before = std::find_if(before, _painted.cend(), reaches);
        if (before == _painted.cend() || !before->looksLike(placed) || !nearlyEqual(before->at.x(), placed.at.x()) ||
            !nearlyEqual(before->at.y(), placed.at.y())) {
            return false;
        }
        ++before;
    }
    // A marker painted in the kept part has left the scene, and its pixels would stay behind.
    if (std::find_if(before, _painted.cend(), reaches) != _painted.cend()) {
        return false;
    }

    _picture.slideTo(window, [&](QPainter &painter, const QRectF &area) {
        paintOnPlane(painter, area, now, items, scene, markers);
    });
    // Moved only now, because the painting callback above still reads `now`.
    _painted = std::move(now);
    _paintedIndex.clear();
    for (std::size_t i = 0; i < _painted.size(); ++i) {
        _paintedIndex.insert(_painted[i].key, i);
    }
    ++_picturesMade;
    ++_strips;
    return true;
}

// Paints those of the given markers that reach `area`, with the hints the picture was made with,
// so that new parts match the old.
void MapMarkerPicture::paintOnPlane(QPainter &painter, const QRectF &area, const std::vector<Placed> &now,
                                    const std::vector<std::size_t> &items, const MapMainMarkersScene &scene,
                                    MapMarkerPainter &markers) const
{
    painter.setRenderHints(_renderHints);
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!now[i].bounds.translated(now[i].at).intersects(area)) {
            continue;
        }
        const MapMarkerItem &item = scene.items[items[i]];
        // On the plane, where the picture's other markers were painted.
        MapMarkerGeometry geometry = item.geometry;
        // Shifts a copy; the scene keeps its screen positions.
        geometry.pinRect.translate(-_move);
        if (geometry.bubbleRect) {
            geometry.bubbleRect->translate(-_move);
        }
        markers.paint(painter, item.marker, geometry);
    }
}

// From a cleared state the first paint draws each marker, as the previous ratio is 0. A second one
// with the same size and ratio can recognise a pan and make the picture, and later ones copy from
// it.
void MapMarkerPicture::paint(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize,
                             MapMarkerPainter &markers)
{
    const qreal ratio = ratioOf(painter);
    std::vector<Placed> visible;
    visible.reserve(scene.visible.size());
    for (const int index : scene.visible) {
        visible.push_back(placementOf(scene.items[static_cast<std::size_t>(index)]));
    }
    // Only a plain painter on the same map: the picture is blitted pixel for pixel.
    const bool sameMap = ratio == _previousRatio && mapSize == _previousMapSize && painter.transform().isIdentity();

    bool fromPicture = false;
    if (!visible.empty() && sameMap) {
        // A picture that fails is dropped before the next step, so a replacement can still be made
        // within this same paint.
        if (!_picture.isNull() && !followPan(visible, scene, mapSize, ratio, markers)) {
            dropPicture();
        }
        fromPicture = !_picture.isNull() || (isPan(visible) && makePicture(painter, scene, mapSize, ratio, markers));
    } else {
        // With no marker in view followPan would have no first one to measure by, and at another
        // size or ratio the picture's pixels no longer fit.
        dropPicture();
    }
    if (fromPicture) {
        // Whole device pixels on both sides: copies with blending, no scaling. A move by part of a pixel puts
        // the markers at most one device pixel from where painting each would round it to, all alike.
        const QPoint shift = moveInPixels(ratio);
        _picture.blit(painter, QRect(-shift, viewPixels(mapSize, ratio)), shift);
    } else {
        for (const int index : scene.visible) {
            const MapMarkerItem &item = scene.items[static_cast<std::size_t>(index)];
            markers.paint(painter, item.marker, item.geometry);
        }
    }

    // Done whichever way the markers were painted, since the next isPan compares with this paint.
    // The index is filled before `visible` is moved away.
    _previousIndex.clear();
    for (std::size_t i = 0; i < visible.size(); ++i) {
        _previousIndex.insert(visible[i].key, i);
    }
    _previous = std::move(visible);
    _previousRatio = ratio;
    _previousMapSize = mapSize;
}

// Starts a new plane at the present map position. It goes through all the scene's items, not only
// the visible ones, so markers beyond the map's edge that reach the area are painted too.
bool MapMarkerPicture::makePicture(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, qreal ratio,
                                   MapMarkerPainter &markers)
{
    _move = QPointF(0, 0);
    _renderHints = painter.renderHints();
    _painted.clear();
    _paintedIndex.clear();
    // The plane is the map as it is now.
    const bool made = _picture.make(
        viewPixels(mapSize, ratio), ratio, _budget, Qt::transparent, [&](QPainter &picture, const QRectF &area) {
            picture.setRenderHints(_renderHints);
            for (const MapMarkerItem &item : scene.items) {
                if (item.geometry.paintBounds().intersects(area)) {
                    markers.paint(picture, item.marker, item.geometry);
                    // The size is read before the push, which makes it the index of the marker
                    // about to be added.
                    _paintedIndex.insert((quint64(item.kind) << 32) | quint32(item.source), _painted.size());
                    _painted.push_back(placementOf(item));
                }
            }
        });
    if (made) {
        ++_picturesMade;
    }
    return made;
}

// The picture, its marker list and the index describe one another and go together. The previous
// placements stay, so the next paint can still recognise a pan.
void MapMarkerPicture::dropPicture()
{
    _picture.drop();
    _painted.clear();
    _paintedIndex.clear();
}

void MapMarkerPicture::setBudget(qsizetype bytes)
{
    _budget = bytes;
    // A larger picture goes at once; otherwise the new limit takes effect when the next one is
    // made.
    if (!_picture.isNull() && _picture.sizeInBytes() > _budget) {
        dropPicture();
    }
}

void MapMarkerPicture::clear()
{
    dropPicture();
    _previous.clear();
    _previousIndex.clear();
    // No device has ratio 0, so the next paint can't take itself for the same map.
    _previousRatio = 0;
    _previousMapSize = QSizeF();
}

} // namespace hv
