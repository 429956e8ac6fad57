#pragma once

#include <QPointF>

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
    // The viewport or the map's size changed: what the layer derived from them is out of date. Called before
    // the repaint that follows every change.
    virtual void viewportChanged() {}
    // True when the layer takes a press at `position` (a marker, a pin); the map then does not pan.
    [[nodiscard]] virtual bool hitTest(QPointF position) const
    {
        Q_UNUSED(position);
        return false;
    }
};

} // namespace hv
