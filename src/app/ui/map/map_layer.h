#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <Qt>

class QPainter;

namespace hv {

class MapPainterInformation;

// The plane a frame of the map is painted from (MapPlanePicture): the map's logical pixels when its picture was
// made. The map now lies `move` from it: a point p of the map is at p - move on the plane. `fresh` when the
// picture is painted whole at this frame, on a plane of its own.
struct MapPlane final {
    QPointF move;
    bool fresh = false;
};

// What changed in a layer's paint of the plane since the last frame: areas of the plane (logical pixels), or
// everything.
struct MapPlaneChange final {
    bool all = false;
    QList<QRectF> areas{};
};

// One layer of the map area (tiles, airspace, markers, pins), painted bottom to top into the map widget's
// one QPainter. Layers are not widgets: the map widget owns the input and asks them, top down, whether a
// point hits them.
class MapLayer
{
public:
    MapLayer() = default;
    Q_DISABLE_COPY_MOVE(MapLayer)
    virtual ~MapLayer() = default;

    // Paints the layer for the viewport, in the map area's logical pixels.
    virtual void paint(QPainter &painter, const MapPainterInformation &viewport) = 0;
    // True when every paint covers the whole map area with opaque pixels: the map widget then paints no
    // background under it.
    [[nodiscard]] virtual bool isOpaque() const { return false; }
    // The viewport or the map's size changed: what the layer derived from them is out of date. Called before
    // the repaint that follows every change.
    virtual void viewportChanged() {}
    // True when the layer takes a press at `position` (a marker, a pin); the map then does not pan.
    [[nodiscard]] virtual bool hitTest(QPointF position) const
    {
        Q_UNUSED(position);
        return false;
    }

    // True when what the layer paints only moves while the map pans at one scale, and the layer can paint any
    // area of the map's plane (tiles, airspace, the markers). The map keeps one picture of the bottom run of
    // such layers, painted through all of them in order, and paints the layers above it at every frame.
    [[nodiscard]] virtual bool paintsPlane() const { return false; }
    // Called at every frame before the plane's picture is painted from, with the plane of that frame (none: the
    // layer is painted by `paint`). Returns what changed in the layer's paint of that plane since the last
    // frame painted from it; on a fresh plane nothing need be told.
    virtual MapPlaneChange preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane)
    {
        Q_UNUSED(viewport);
        Q_UNUSED(plane);
        return {};
    }
    // Paints what reaches `area` of the plane (its logical pixels; the painter's coordinates are the plane's).
    virtual void paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                            const MapPainterInformation &viewport)
    {
        Q_UNUSED(painter);
        Q_UNUSED(area);
        Q_UNUSED(plane);
        Q_UNUSED(viewport);
    }

    // Input offered top down. A tap is a press and release of the primary button that stayed within the drag
    // distance; true when the layer took it, so the layers below and the map do not see it.
    virtual bool tap(QPointF position)
    {
        Q_UNUSED(position);
        return false;
    }
    // The pointer is at `position`, or nowhere for this layer: it left the map, or a layer above holds it.
    // A layer that holds the pointer there returns the cursor to show, and the layers below hear nowhere.
    virtual std::optional<Qt::CursorShape> hover(std::optional<QPointF> position)
    {
        Q_UNUSED(position);
        return std::nullopt;
    }
    // A wheel turn at `position`, heard by every layer before the map zooms.
    virtual void wheel(QPointF position) { Q_UNUSED(position); }
};

} // namespace hv
