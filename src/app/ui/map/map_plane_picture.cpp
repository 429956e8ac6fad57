#include "ui/map/map_plane_picture.h"

#include <cmath>

#include <QTransform>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_layer.h"
#include "ui/map/paint_ratio.h"

namespace hv {

namespace {

// More areas than this in one frame are painted as the whole picture.
constexpr qsizetype kMostAreas = 64;

// True when the painter maps the map's logical pixels onto whole device pixels at `ratio`, unscaled otherwise.
bool isPlain(const QPainter &painter, qreal ratio)
{
    const QTransform device = painter.deviceTransform();
    return painter.transform().isIdentity() && device.type() <= QTransform::TxScale && device.m11() == ratio &&
           device.m22() == ratio && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
}

// Each layer paints the frame itself.
void paintDirectly(QPainter &painter, const MapPainterInformation &viewport, std::span<MapLayer *const> layers)
{
    for (MapLayer *layer : layers) {
        painter.save();
        layer->paint(painter, viewport);
        painter.restore();
    }
}

} // namespace

void MapPlanePicture::paint(QPainter &painter, const MapPainterInformation &viewport, std::span<MapLayer *const> layers)
{
    const qreal ratio = paintRatioOf(painter);
    const QSizeF mapSize(viewport.displayWidth(), viewport.displayHeight());
    // Only a plain painter: the picture is copied pixel for pixel.
    const std::optional<Anchor> now = isPlain(painter, ratio) ? anchorOf(viewport, ratio) : std::nullopt;
    // The same map only moved: the picture's size follows the map's.
    const auto pan = [&now](const std::optional<Anchor> &from) {
        return now && from && from->mapSize == now->mapSize ? panSince(*from, *now) : std::nullopt;
    };
    const QSize view(static_cast<int>(std::ceil(mapSize.width() * ratio)),
                     static_cast<int>(std::ceil(mapSize.height() * ratio)));
    std::optional<MapPlane> plane;
    const std::optional<Anchor> previous = previousAt(ratio);
    if (const std::optional<QPointF> move = pan(_planeAnchor)) {
        plane = MapPlane{.move = *move, .fresh = false};
        _otherRatioFrames = 0;
    } else if (now && _planeAnchor && now->ratio != _planeAnchor->ratio && now->mapSize == _planeAnchor->mapSize &&
               _otherRatioFrames == 0 && panSince(_planeAnchor->withRatio(now->ratio), *now)) {
        // A single frame at another pixel ratio (the same map rendered into an image of its own) is painted by
        // the layers themselves and leaves the picture and what the layers hold of it as they are; a second
        // one in a row makes the picture anew at that ratio.
        ++_otherRatioFrames;
        rememberFrame(*now);
        paintDirectly(painter, viewport, layers);
        return;
    } else {
        drop();
        _otherRatioFrames = 0;
        // A picture is made at a frame that pans the last one at its ratio, so that a zoom does not make one at
        // every frame.
        if (pan(previous) && MapWrappedPicture::bytesFor(view, ratio) <= _budget) {
            _planeAnchor = now;
            plane = MapPlane{.move = QPointF(0, 0), .fresh = true};
        }
    }
    if (now) {
        rememberFrame(*now);
    } else {
        _previous.clear();
    }

    MapPlaneChange change;
    for (MapLayer *layer : layers) {
        MapPlaneChange told = layer->preparePlane(viewport, plane);
        change.all = change.all || told.all;
        change.areas << told.areas;
    }
    const auto paintArea = [&](QPainter &onPlane, const QRectF &area) {
        onPlane.setRenderHints(_renderHints);
        for (MapLayer *layer : layers) {
            onPlane.save();
            layer->paintPlane(onPlane, area, *plane, viewport);
            onPlane.restore();
        }
    };
    if (plane && plane->fresh) {
        _renderHints = painter.renderHints();
        if (_picture.make(view, ratio, _budget, AppStyle::kWhite, paintArea)) {
            ++_picturesMade;
        } else {
            drop();
            plane.reset();
        }
    }
    if (!plane) {
        paintDirectly(painter, viewport, layers);
        return;
    }

    // Whole device pixels: a move by part of a pixel puts everything at most one device pixel from where
    // painting it afresh would round it to.
    const QPoint shift(static_cast<int>(std::round(plane->move.x() * ratio)),
                       static_cast<int>(std::round(plane->move.y() * ratio)));
    const QRect shown(-shift, view);
    const QRect window = _picture.windowFor(shown);
    if (window != _picture.window()) {
        _repaints += _picture.slideTo(window, paintArea);
    }
    if (change.all || change.areas.size() > kMostAreas) {
        _picture.repaint(_picture.window(), paintArea);
        ++_repaints;
    } else {
        QRegion changed;
        for (const QRectF &area : std::as_const(change.areas)) {
            changed += planePixels(area) & _picture.window();
        }
        for (const QRect &area : changed) {
            _picture.repaint(area, paintArea);
            ++_repaints;
        }
    }
    _picture.blit(painter, shown, shift);
}

std::optional<MapPlanePicture::Anchor> MapPlanePicture::previousAt(qreal ratio) const
{
    for (const Anchor &anchor : _previous) {
        if (anchor.ratio == ratio) {
            return anchor;
        }
    }
    return std::nullopt;
}

void MapPlanePicture::rememberFrame(const Anchor &anchor)
{
    _previous.removeIf([&anchor](const Anchor &held) { return held.ratio == anchor.ratio; });
    // The screens a map moves between have few ratios.
    constexpr qsizetype kRatios = 4;
    if (_previous.size() == kRatios) {
        _previous.removeFirst();
    }
    _previous << anchor;
}

QRect MapPlanePicture::planePixels(const QRectF &area) const
{
    const qreal ratio = _picture.ratio();
    const QPoint topLeft(static_cast<int>(std::floor(area.left() * ratio)),
                         static_cast<int>(std::floor(area.top() * ratio)));
    const QPoint bottomRight(static_cast<int>(std::ceil(area.right() * ratio)),
                             static_cast<int>(std::ceil(area.bottom() * ratio)));
    return {topLeft, bottomRight - QPoint(1, 1)};
}

std::optional<MapPlanePicture::Anchor> MapPlanePicture::anchorOf(const MapPainterInformation &viewport, qreal ratio)
{
    for (const MapTile &tile : viewport.getMapTiles()) {
        if (tile.zoomLevel == viewport.zoomLevel()) {
            return Anchor{.zoomLevel = tile.zoomLevel,
                          .displayScale = tile.displayScale,
                          .x = tile.x,
                          .y = tile.y,
                          .at = QPointF(tile.offsetX, tile.offsetY),
                          .mapSize = QSizeF(viewport.displayWidth(), viewport.displayHeight()),
                          .ratio = ratio};
        }
    }
    return std::nullopt;
}

std::optional<QPointF> MapPlanePicture::panSince(const Anchor &from, const Anchor &to)
{
    if (from.zoomLevel != to.zoomLevel || from.displayScale != to.displayScale || from.ratio != to.ratio) {
        return std::nullopt;
    }
    // Where `from`'s tile lies in `to`'s map.
    const double size = MapPainterInformation::kTileSize * to.displayScale;
    const QPointF fromTileNow = to.at + QPointF((from.x - to.x) * size, (from.y - to.y) * size);
    return fromTileNow - from.at;
}

void MapPlanePicture::setBudget(qsizetype bytes)
{
    _budget = bytes;
    if (_picture.sizeInBytes() > _budget) {
        drop();
    }
}

void MapPlanePicture::drop()
{
    _picture.drop();
    _planeAnchor.reset();
}

} // namespace hv
