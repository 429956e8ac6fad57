#include "ui/map/map_image.h"

#include <algorithm>
#include <utility>

#include <QWidget>

#include "model/map/map_painter_information.h"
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
    MapPainter(viewport, *_notifier).paint(painter);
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
