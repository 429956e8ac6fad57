#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSizeF>

#include "model/map/map_tile.h"
#include "model/map/map_tile_key.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_wrapped_picture.h"

class QWidget;

namespace hv {

class MapNotifier;

// The map's bottom layer: the raster tiles of the viewport. It asks the tile cache for the tiles of the view
// at the first paint after markDirty and repaints the map widget on every answer, so tiles appear one by
// one as they become ready. A paint without a change of view asks for nothing, or every answer would
// repaint and ask again for ever. Tiles of the view that the cache evicts to stay within its bound are
// asked for again; they come back from their files.
//
// The layer paints the map's white background and the tiles over it. While the map pans at one scale, the
// tiles are painted once into a picture a margin larger than the map that follows the map by strips
// (MapWrappedPicture), and a frame is one copy of it. A tile the picture was painted without is painted into
// it once it is in memory; another scale, size or pixel ratio drops the picture, and a picture beyond the
// budget is not made: the tiles are then painted one by one.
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

    // A 1920 x 1080 map at pixel ratio 2 takes about 62 MB.
    static constexpr qsizetype kDefaultBudget = qsizetype(80) * 1024 * 1024;
    void setBudget(qsizetype bytes);
    [[nodiscard]] bool holdsPicture() const { return !_picture.isNull(); }
    // How many pictures were made whole, and how many areas of one were painted again (strips the picture
    // followed the map by, tiles that came into memory), for tests.
    [[nodiscard]] int picturesMade() const { return _picturesMade; }
    [[nodiscard]] int repaints() const { return _repaints; }

private:
    // Where the view lies on the tile grid: a tile of the zoom level and its place in the map.
    struct Anchor {
        int zoomLevel = 0;
        double displayScale = 0;
        int x = 0;
        int y = 0;
        QPointF at;
        QSizeF mapSize;
        qreal ratio = 0;
    };

    [[nodiscard]] static std::optional<Anchor> anchorOf(const QList<MapTile> &tiles,
                                                        const MapPainterInformation &viewport, qreal ratio);
    // How far the map moved since `from`, in logical pixels, when it only panned.
    [[nodiscard]] static std::optional<QPointF> panSince(const Anchor &from, const Anchor &to);
    // Paints the tiles reaching `area` of the picture's plane.
    void paintOnPlane(QPainter &painter, const QRectF &area, const MapPainterInformation &viewport);
    [[nodiscard]] static QRectF planeRect(const MapTile &tile);
    // The device pixels of the picture's plane that `area` (its logical pixels) touches.
    [[nodiscard]] QRect planePixels(const QRectF &area) const;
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

    std::optional<Anchor> _previous; // the last frame's
    MapWrappedPicture _picture;
    std::optional<Anchor> _planeAnchor; // the map when the picture was made: the plane
    QPointF _move;                      // of the map from the plane
    // The tiles the picture was painted without, placed on the plane.
    QList<MapTile> _missing;
    qsizetype _budget = kDefaultBudget;
    int _picturesMade = 0;
    int _repaints = 0;
};

} // namespace hv
