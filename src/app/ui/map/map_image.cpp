/*
 * Draws the map's tiles for a view and requests those it needs from the notifier. paint() draws
 * the whole viewport directly; preparePlane() and paintPlane() serve a kept picture instead, the
 * second noting the tiles it lacked and the first reporting, at a later call, the areas whose
 * tiles have come in. Arriving tiles update the view widget, which leads to the next painting.
 */
#include "ui/map/map_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPainter>
#include <QWidget>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_painter.h"
#include "ui/map/map_plane_picture.h"
#include "ui/map/map_wrapped_picture.h"
#include "ui/map/paint_ratio.h"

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
        // Cleared before the request, so that a mark set while it runs is not lost.
        _dirty = false;
        request(viewport);
    }
    painter.fillRect(QRectF(0, 0, viewport.displayWidth(), viewport.displayHeight()), AppStyle::kWhite);
    MapPainter(viewport, *_notifier).paint(painter);
}

MapPlaneChange MapImage::preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane)
{
    if (_dirty) {
        _dirty = false;
        request(viewport);
    }
    // Without a plane, or with a fresh one, the old misses no longer count; paintPlane() gathers
    // new ones.
    if (!plane || plane->fresh) {
        _missing.clear();
        return {};
    }
    // The tiles that came into memory since they were missed; those the picture no longer reaches are
    // forgotten.
    constexpr qreal kReach = 2 * MapWrappedPicture::kMargin;
    // The viewport in plane coordinates, widened on all sides: with a move of (30, 0), a view 800
    // px wide spans x from -30 to 770 before the widening.
    const QRectF reach = QRectF(0, 0, viewport.displayWidth(), viewport.displayHeight())
                             .translated(-plane->move)
                             .adjusted(-kReach, -kReach, kReach, kReach);
    MapPlaneChange change;
    // Returning true removes the tile. One stays only while it is within reach and still has no
    // image.
    _missing.removeIf([&](const MapTile &tile) {
        if (!planeRect(tile).intersects(reach)) {
            return true;
        }
        const QImage *image = _notifier->tileImage(tile);
        const bool inMemory = image != nullptr && !image->isNull();
        if (inMemory) {
            change.areas << planeRect(tile);
        }
        return inMemory;
    });
    return change;
}

QRectF MapImage::planeRect(const MapTile &tile)
{
    // The stored size is scaled for display: 256 px at a scale of 0.5 cover 128.
    return {tile.offsetX, tile.offsetY, tile.width * tile.displayScale, tile.height * tile.displayScale};
}

void MapImage::paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                          const MapPainterInformation &viewport)
{
    // The tiles of a map grown round the view until it holds the area, as it lies in the map now.
    const QRectF inMap = area.translated(plane.move);
    // The largest overhang on any side, rounded up. In a view of 800 by 600, an area that starts
    // at x = -120.5 and sticks out nowhere else gives 121, so the grown map is 1042 by 842.
    const double grow = std::ceil(std::max({0.0, -inMap.left(), -inMap.top(), inMap.right() - viewport.displayWidth(),
                                            inMap.bottom() - viewport.displayHeight()}));
    MapPainterInformation wide = viewport;
    wide.setDeviceSize(viewport.displayWidth() + 2 * grow, viewport.displayHeight() + 2 * grow);
    const QList<MapTile> tiles = wide.getMapTiles();
    const qreal ratio = paintRatioOf(painter);
    const std::optional<MapPlanePicture::Anchor> wideAnchor = MapPlanePicture::anchorOf(wide, ratio);
    const std::optional<MapPlanePicture::Anchor> now = MapPlanePicture::anchorOf(viewport, ratio);
    const std::optional<QPointF> offset =
        wideAnchor && now ? MapPlanePicture::panSince(*wideAnchor, *now) : std::nullopt;
    // Without a known shift between the two maps the tiles cannot be placed, so nothing is drawn
    // and _missing stays as it is.
    if (!offset) {
        return;
    }
    // From the grown map to the map now, then to the plane.
    const QList<MapTile> missing =
        MapPainter(wide, *_notifier).paintArea(painter, tiles, *offset - plane.move, area, !plane.fresh);
    for (const MapTile &tile : missing) {
        const MapTileKey key = MapTileKey::of(tile);
        // Several areas can lack the same tile; comparing keys keeps it in the list once.
        if (std::none_of(_missing.cbegin(), _missing.cend(),
                         [&key](const MapTile &held) { return MapTileKey::of(held) == key; })) {
            _missing << tile;
        }
    }
}

void MapImage::request(const MapPainterInformation &viewport)
{
    const QList<MapTile> tiles = viewport.getMapTiles();
    // The keys are renewed before loadTiles(), so that a tile evicted during the call is judged by
    // the new view.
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
    // Tiles outside the present view may go; one inside it is loaded again, or it would be missing
    // at the next painting.
    if (!_viewKeys.contains(MapTileKey::of(tile))) {
        return;
    }
    _refills.push_back(_notifier->loadTiles(
        QList<MapTile>{tile}, [this] { repaint(); }, [this](QObject *refill) { dropRefill(refill); }));
}

void MapImage::repaint()
{
    if (_view) {
        // update() only schedules, so many tiles arriving together cost one paint event.
        _view->update();
    }
}

void MapImage::dropRefill(const QObject *refill)
{
    const auto found = std::find_if(_refills.begin(), _refills.end(),
                                    [refill](const std::unique_ptr<QObject> &held) { return held.get() == refill; });
    // A refill already dropped by request() is not found, and nothing happens.
    if (found != _refills.end()) {
        // Inside the request's own signal: deleted once it has returned.
        found->release()->deleteLater();
        // After release() the slot holds null, so erasing it deletes nothing.
        _refills.erase(found);
    }
}

} // namespace hv
