#include "ui/map/map_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_painter.h"

namespace hv {

MapImage::MapImage(std::shared_ptr<MapNotifier> notifier, QWidget *view, QObject *parent)
    : QObject(parent), _notifier(std::move(notifier)), _view(view)
{
    _notifier->watchEvictedTiles(this, [this](const MapTile &tile) { onTileEvicted(tile); });
}

MapImage::~MapImage() = default;

void MapImage::paint(QPainter &painter, const MapPainterInformation &viewport)
{
    if (_dirty) {
        _dirty = false;
        request(viewport);
    }
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSizeF mapSize(viewport.displayWidth(), viewport.displayHeight());
    // Only a plain painter: the picture is copied pixel for pixel.
    const std::optional<Anchor> now =
        painter.transform().isIdentity() ? anchorOf(viewport.getMapTiles(), viewport, ratio) : std::nullopt;
    // The same map only moved: the picture's size follows the map's.
    const auto pan = [&now](const std::optional<Anchor> &from) {
        return now && from && from->mapSize == now->mapSize ? panSince(*from, *now) : std::nullopt;
    };
    std::optional<QPointF> move = pan(_planeAnchor);
    if (!move) {
        _picture.drop();
        _planeAnchor.reset();
        _missing.clear();
    }
    // A picture is made at a frame that pans the last one, so that a zoom does not make one at every frame.
    if (!move && pan(_previous)) {
        _planeAnchor = now;
        _move = QPointF(0, 0);
        const QSize view(static_cast<int>(std::ceil(mapSize.width() * ratio)),
                         static_cast<int>(std::ceil(mapSize.height() * ratio)));
        if (_picture.make(view, ratio, _budget, AppStyle::kWhite,
                          [&](QPainter &plane, const QRectF &area) { paintOnPlane(plane, area, viewport); })) {
            ++_picturesMade;
            move = QPointF(0, 0);
        } else {
            _planeAnchor.reset();
        }
    }
    _previous = now;

    if (!move) {
        painter.fillRect(QRectF(QPointF(0, 0), mapSize), AppStyle::kWhite);
        MapPainter(viewport, *_notifier).paint(painter);
        return;
    }
    _move = *move;
    const auto paintArea = [&](QPainter &plane, const QRectF &area) { paintOnPlane(plane, area, viewport); };
    // Whole device pixels: a move by part of a pixel puts the tiles at most one device pixel from where
    // painting each would round it to.
    const QPoint shift(static_cast<int>(std::round(_move.x() * ratio)),
                       static_cast<int>(std::round(_move.y() * ratio)));
    const QRect view(-shift, QSize(static_cast<int>(std::ceil(mapSize.width() * ratio)),
                                   static_cast<int>(std::ceil(mapSize.height() * ratio))));
    const QRect window = _picture.windowFor(view);
    if (window != _picture.window()) {
        _repaints += _picture.slideTo(window, paintArea);
        const QRectF reach(QPointF(window.topLeft()) / ratio, QSizeF(window.size()) / ratio);
        _missing.removeIf([&](const MapTile &tile) { return !planeRect(tile).intersects(reach); });
    }
    // The tiles that came into memory since they were missed.
    QList<MapTile> arrived;
    _missing.removeIf([&](const MapTile &tile) {
        const QImage *image = _notifier->tileImage(tile);
        const bool inMemory = image != nullptr && !image->isNull();
        if (inMemory) {
            arrived << tile;
        }
        return inMemory;
    });
    for (const MapTile &tile : std::as_const(arrived)) {
        _picture.repaint(planePixels(planeRect(tile)), paintArea);
        ++_repaints;
    }
    _picture.blit(painter, view, shift);
}

QRectF MapImage::planeRect(const MapTile &tile)
{
    return {tile.offsetX, tile.offsetY, tile.width * tile.displayScale, tile.height * tile.displayScale};
}

QRect MapImage::planePixels(const QRectF &area) const
{
    const qreal ratio = _picture.ratio();
    const QPoint topLeft(static_cast<int>(std::floor(area.left() * ratio)),
                         static_cast<int>(std::floor(area.top() * ratio)));
    const QPoint bottomRight(static_cast<int>(std::ceil(area.right() * ratio)),
                             static_cast<int>(std::ceil(area.bottom() * ratio)));
    return {topLeft, bottomRight - QPoint(1, 1)};
}

void MapImage::paintOnPlane(QPainter &painter, const QRectF &area, const MapPainterInformation &viewport)
{
    // The tiles of a map grown round the view until it holds the area, as it lies in the map now.
    const QRectF inMap = area.translated(_move);
    const double grow = std::ceil(std::max({0.0, -inMap.left(), -inMap.top(), inMap.right() - viewport.displayWidth(),
                                            inMap.bottom() - viewport.displayHeight()}));
    MapPainterInformation wide = viewport;
    wide.setDeviceSize(viewport.displayWidth() + 2 * grow, viewport.displayHeight() + 2 * grow);
    const QList<MapTile> tiles = wide.getMapTiles();
    const std::optional<Anchor> wideAnchor = anchorOf(tiles, wide, _picture.ratio());
    const std::optional<QPointF> offset = wideAnchor ? panSince(*wideAnchor, *_planeAnchor) : std::nullopt;
    if (!offset) {
        return;
    }
    // From the grown map to the plane.
    const QList<MapTile> missing = MapPainter(wide, *_notifier).paintArea(painter, tiles, *offset, area);
    for (const MapTile &tile : missing) {
        const MapTileKey key = MapTileKey::of(tile);
        if (std::none_of(_missing.cbegin(), _missing.cend(),
                         [&key](const MapTile &held) { return MapTileKey::of(held) == key; })) {
            _missing << tile;
        }
    }
}

std::optional<MapImage::Anchor> MapImage::anchorOf(const QList<MapTile> &tiles, const MapPainterInformation &viewport,
                                                   qreal ratio)
{
    for (const MapTile &tile : tiles) {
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

std::optional<QPointF> MapImage::panSince(const Anchor &from, const Anchor &to)
{
    if (from.zoomLevel != to.zoomLevel || from.displayScale != to.displayScale || from.ratio != to.ratio) {
        return std::nullopt;
    }
    // Where `from`'s tile lies in `to`'s map.
    const double size = MapPainterInformation::kTileSize * to.displayScale;
    const QPointF fromTileNow = to.at + QPointF((from.x - to.x) * size, (from.y - to.y) * size);
    return fromTileNow - from.at;
}

void MapImage::setBudget(qsizetype bytes)
{
    _budget = bytes;
    if (_picture.sizeInBytes() > _budget) {
        _picture.drop();
        _planeAnchor.reset();
    }
}

void MapImage::request(const MapPainterInformation &viewport)
{
    const QList<MapTile> tiles = viewport.getMapTiles();
    _viewKeys.clear();
    _viewKeys.reserve(tiles.size());
    for (const MapTile &tile : tiles) {
        _viewKeys.insert(MapTileKey::of(tile));
    }
    _refills.clear();
    // Replacing the request drops the answers of the old view; its loads go on and fill the cache.
    _request = _notifier->loadTiles(tiles, [this] { repaint(); });
}

void MapImage::onTileEvicted(const MapTile &tile)
{
    if (!_viewKeys.contains(MapTileKey::of(tile))) {
        return;
    }
    _refills.push_back(_notifier->loadTiles(
        QList<MapTile>{tile}, [this] { repaint(); }, [this](QObject *refill) { dropRefill(refill); }));
}

void MapImage::repaint()
{
    if (_view) {
        _view->update();
    }
}

void MapImage::dropRefill(const QObject *refill)
{
    const auto found = std::find_if(_refills.begin(), _refills.end(),
                                    [refill](const std::unique_ptr<QObject> &held) { return held.get() == refill; });
    if (found != _refills.end()) {
        // Inside the request's own signal: deleted once it has returned.
        found->release()->deleteLater();
        _refills.erase(found);
    }
}

} // namespace hv
