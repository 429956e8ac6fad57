#pragma once

#include <optional>

#include <QPointF>
#include <Qt>

class QPainter;

namespace hv {

class MapPainterInformation;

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
