#include "ui/map/marker/map_marker_picture.h"

#include <cmath>

#include <QPaintDevice>
#include <QPainter>

#include "ui/map/marker/map_marker_painter.h"

namespace hv {

namespace {

// Positions are compared beyond the projection's rounding errors: far below a device pixel.
constexpr qreal kTolerance = 1e-3;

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

bool MapMarkerPicture::Placed::looksLike(const Placed &other) const
{
    return key == other.key && shape == other.shape && imagePath == other.imagePath && pinSize == other.pinSize &&
           bubble == other.bubble && text == other.text && fill == other.fill && selected == other.selected &&
           textSize == other.textSize;
}

MapMarkerPicture::Placed MapMarkerPicture::placementOf(const MapMarkerItem &item)
{
    const MapMarkerGeometry &geometry = item.geometry;
    const QPointF at = geometry.pinRect.topLeft();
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

QPointF MapMarkerPicture::onDevicePixels(QPointF point, qreal ratio)
{
    return QPointF(std::round(point.x() * ratio), std::round(point.y() * ratio)) / ratio;
}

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

bool MapMarkerPicture::pictureShows(const std::vector<Placed> &visible, QSizeF mapSize, qreal ratio)
{
    const QRectF map(QPointF(0, 0), mapSize);
    const auto first = _paintedIndex.constFind(visible.front().key);
    if (first == _paintedIndex.cend()) {
        return false;
    }
    const QPointF move = visible.front().at - _painted[*first].at;
    if (!QRectF(onDevicePixels(_paintedOrigin + move, ratio), QSizeF(_image.size()) / ratio).contains(map)) {
        return false;
    }
    // The picture's markers that reach the map now must be those in view, in the same order.
    std::size_t next = 0;
    for (const Placed &painted : _painted) {
        const QPointF at = painted.at + move;
        if (!painted.bounds.translated(at).intersects(map)) {
            continue;
        }
        if (next == visible.size()) {
            return false;
        }
        const Placed &shown = visible[next++];
        if (!painted.looksLike(shown) || !nearlyEqual(at.x(), shown.at.x()) || !nearlyEqual(at.y(), shown.at.y())) {
            return false;
        }
    }
    if (next != visible.size()) {
        return false;
    }
    _move = move;
    return true;
}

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
        if (!_image.isNull() && !pictureShows(visible, mapSize, ratio)) {
            dropPicture();
        }
        fromPicture = !_image.isNull() || (isPan(visible) && makePicture(painter, scene, mapSize, ratio, markers));
    } else {
        dropPicture();
    }
    if (fromPicture) {
        // Whole device pixels on both sides: a copy with blending, no scaling. A move by part of a pixel puts
        // the markers at most one device pixel from where painting each would round it to, all alike.
        const QRectF source(-onDevicePixels(_paintedOrigin + _move, ratio) * ratio, mapSize * ratio);
        painter.drawImage(QRectF(QPointF(0, 0), mapSize), _image, source);
    } else {
        for (const int index : scene.visible) {
            const MapMarkerItem &item = scene.items[static_cast<std::size_t>(index)];
            markers.paint(painter, item.marker, item.geometry);
        }
    }

    _previousIndex.clear();
    for (std::size_t i = 0; i < visible.size(); ++i) {
        _previousIndex.insert(visible[i].key, i);
    }
    _previous = std::move(visible);
    _previousRatio = ratio;
    _previousMapSize = mapSize;
}

bool MapMarkerPicture::makePicture(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, qreal ratio,
                                   MapMarkerPainter &markers)
{
    // A whole number of device pixels round the map: every marker lands on the pixels it would on the map.
    const qreal margin = std::round(kMargin * ratio) / ratio;
    const QSizeF logical(mapSize.width() + 2 * margin, mapSize.height() + 2 * margin);
    const QSize pixels(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio)));
    if (qsizetype(pixels.width()) * pixels.height() * 4 > _budget) {
        return false;
    }
    _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(ratio);
    _image.fill(Qt::transparent);
    _paintedOrigin = QPointF(-margin, -margin);
    _move = QPointF(0, 0);
    _painted.clear();
    _paintedIndex.clear();
    const QRectF area(_paintedOrigin, logical);
    {
        QPainter picture(&_image);
        picture.setRenderHints(painter.renderHints());
        picture.translate(-_paintedOrigin);
        for (const MapMarkerItem &item : scene.items) {
            if (item.geometry.paintBounds().intersects(area)) {
                markers.paint(picture, item.marker, item.geometry);
                _paintedIndex.insert((quint64(item.kind) << 32) | quint32(item.source), _painted.size());
                _painted.push_back(placementOf(item));
            }
        }
    }
    ++_picturesMade;
    return true;
}

void MapMarkerPicture::dropPicture()
{
    _image = QImage();
    _painted.clear();
    _paintedIndex.clear();
}

void MapMarkerPicture::setBudget(qsizetype bytes)
{
    _budget = bytes;
    if (!_image.isNull() && _image.sizeInBytes() > _budget) {
        dropPicture();
    }
}

void MapMarkerPicture::clear()
{
    dropPicture();
    _previous.clear();
    _previousIndex.clear();
    _previousRatio = 0;
    _previousMapSize = QSizeF();
}

} // namespace hv
