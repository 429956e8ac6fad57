#include "ui/map/map_plane_picture.h"

#include <cmath>

#include <QPaintDevice>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_layer.h"

namespace hv {

namespace {

// More areas than this in one frame are painted as the whole picture.
constexpr qsizetype kMostAreas = 64;

} // namespace

void MapPlanePicture::paint(QPainter &painter, const MapPainterInformation &viewport, std::span<MapLayer *const> layers)
{
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF mapSize(viewport.displayWidth(), viewport.displayHeight());
    // Only a plain painter: the picture is copied pixel for pixel.
    const std::optional<Anchor> now = painter.transform().isIdentity() ? anchorOf(viewport, ratio) : std::nullopt;
    // The same map only moved: the picture's size follows the map's.
    const auto pan = [&now](const std::optional<Anchor> &from) {
        return now && from && from->mapSize == now->mapSize ? panSince(*from, *now) : std::nullopt;
    };
    const QSize view(static_cast<int>(std::ceil(mapSize.width() * ratio)),
                     static_cast<int>(std::ceil(mapSize.height() * ratio)));
    std::optional<MapPlane> plane;
    if (const std::optional<QPointF> move = pan(_planeAnchor)) {
        plane = MapPlane{.move = *move, .fresh = false};
    } else {
        drop();
        // A picture is made at a frame that pans the last one, so that a zoom does not make one at every frame.
        if (pan(_previous) && MapWrappedPicture::bytesFor(view, ratio) <= _budget) {
            _planeAnchor = now;
            plane = MapPlane{.move = QPointF(0, 0), .fresh = true};
        }
    }
    _previous = now;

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
        for (MapLayer *layer : layers) {
            painter.save();
            layer->paint(painter, viewport);
            painter.restore();
        }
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
