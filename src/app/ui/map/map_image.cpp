#include "ui/map/map_image.h"

#include <algorithm>

#include <QWidget>

#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "ui/map/map_painter.h"

namespace hv {

MapImage::MapImage(QWidget *view, QObject *parent) : QObject(parent), _view(view)
{
    connect(MapImageDictionary::instance(), &MapImageDictionary::tileEvicted, this, &MapImage::onTileEvicted);
}

MapImage::~MapImage() = default;

void MapImage::paint(QPainter &painter, const MapPainterInformation &viewport)
{
    if (_dirty) {
        _dirty = false;
        request(viewport);
    }
    MapPainter(viewport).paint(painter);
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
    // Replacing the batch drops the answers of the old view; its loads go on and fill the cache.
    _batch = MapImageDictionary::loadMapTiles(viewport, tiles);
    repaintOnAnswers(*_batch);
}

void MapImage::onTileEvicted(const MapTile &tile)
{
    if (!_viewKeys.contains(MapTileKey::of(tile))) {
        return;
    }
    std::unique_ptr<TileLoadBatch> refill = MapImageDictionary::loadMapTiles(QList<MapTile>{tile});
    TileLoadBatch *answers = refill.get();
    repaintOnAnswers(*answers);
    connect(answers, &TileLoadBatch::finished, this, [this, answers] { dropRefill(answers); });
    _refills.push_back(std::move(refill));
}

void MapImage::repaintOnAnswers(const TileLoadBatch &batch)
{
    const auto repaint = [this] {
        if (_view) {
            _view->update();
        }
    };
    connect(&batch, &TileLoadBatch::tileLoaded, this, repaint);
    connect(&batch, &TileLoadBatch::tileFailed, this, repaint);
}

void MapImage::dropRefill(TileLoadBatch *batch)
{
    const auto found =
        std::find_if(_refills.begin(), _refills.end(),
                     [batch](const std::unique_ptr<TileLoadBatch> &refill) { return refill.get() == batch; });
    if (found != _refills.end()) {
        // Inside the batch's own signal: deleted once it has returned.
        found->release()->deleteLater();
        _refills.erase(found);
    }
}

} // namespace hv
