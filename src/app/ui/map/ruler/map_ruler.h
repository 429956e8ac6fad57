#pragma once

#include <QList>

#include "model/map/map_ruler_marker.h"
#include "ui/map/ruler/map_overlay_control.h"

namespace hv {

// A scale ruler over the map: a base line with minor, half-way and major ticks for the viewport's zoom level
// and display scale, the major ticks labelled with their distance from the first. MapRulerHorizontal runs
// along the top of the map area and MapRulerVertical down its left side; both are this ruler with the axes
// exchanged (the vertical labels read upwards). Mouse events pass through to the map, so a drag over a ruler
// pans it. Hidden while the map area is too small for it.
class MapRuler : public MapOverlayControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapRuler)

public:
    ~MapRuler() override;

protected:
    MapRuler(ProviderContainer &container, Qt::Orientation orientation, QWidget *parent);

    void followViewport(const MapPainterInformation &viewport) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLabel(QPainter &painter, const MapRulerTick &tick) const;

    Qt::Orientation _orientation;
    // Positions along the ruler from its top-left corner; empty while hidden.
    QList<MapRulerTick> _ticks;
    double _lineLength = 0.0;
};

} // namespace hv
