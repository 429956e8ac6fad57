#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>

#include "model/map/map_tile.h"
#include "model/map/map_tile_key.h"
#include "ui/map/map_layer.h"

class QWidget;

namespace hv {

class MapNotifier;

// The map's bottom layer: the raster tiles of the viewport. It asks the tile cache for the tiles of the view
// at the first paint after markDirty and repaints the map widget on every answer, so tiles appear one by
// one as they become ready. A paint without a change of view asks for nothing, or every answer would
// repaint and ask again for ever. Tiles of the view that the cache evicts to stay within its bound are
// asked for again; they come back from their files.
//
// The layer paints the map's white background and the tiles over it. It paints the map's plane: while the map
// pans at one scale, the tiles are painted once into the map's plane picture (MapPlanePicture). A tile the
// picture was painted without (not in memory yet, or failed) is told changed once it is in memory, and is
// painted into the picture then.
class MapImage final : public QObject, public MapLayer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapImage)

public:
    // The tiles come from the notifier's tile cache; view: the map widget, repainted on each answer.
    MapImage(std::shared_ptr<MapNotifier> notifier, QWidget *view, QObject *parent = nullptr);
    ~MapImage() override;

    // The viewport or the size of the map changed: the next paint asks for the tiles of the new view.
    void viewportChanged() override { _dirty = true; }
    [[nodiscard]] bool isDirty() const { return _dirty; }

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;
    [[nodiscard]] bool isOpaque() const override { return true; }
    [[nodiscard]] bool paintsPlane() const override { return true; }
    MapPlaneChange preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane) override;
    void paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                    const MapPainterInformation &viewport) override;

private:
    [[nodiscard]] static QRectF planeRect(const MapTile &tile);
    void request(const MapPainterInformation &viewport);
    void onTileEvicted(const MapTile &tile);
    void repaint();
    void dropRefill(const QObject *refill);

    std::shared_ptr<MapNotifier> _notifier;
    QPointer<QWidget> _view;
    bool _dirty = true;
    // The answers of the view's request: kept until the next one, so they repaint the map.
    std::unique_ptr<QObject> _request;
    QSet<MapTileKey> _viewKeys;
    // Requests of evicted tiles of the view, each dropped when answered.
    std::vector<std::unique_ptr<QObject>> _refills;

    // The tiles the plane's picture was painted without, placed on the plane.
    QList<MapTile> _missing;
};

} // namespace hv
