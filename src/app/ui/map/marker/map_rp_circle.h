#pragma once

#include <QColor>
#include <QRectF>

#include "ui/map/marker/map_marker.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble_info.h"

class QPainter;

namespace hv {

// A rendezvous point at zoom level 12: a blue dot in a thin white ring in the pin's 24 x 24 area, with the
// pin's shadow, and the point's label in the hover bubble while the pointer is over it.
class MapRpCircle final
{
public:
    static constexpr qreal kRadius = 10;
    static constexpr qreal kRingRadius = 9.3;
    static constexpr qreal kRingWidth = 1.4;

    MapRpCircle() = delete;

    // What the hover bubble shows for the marker's dot.
    [[nodiscard]] static MouseHoverBubbleInfo hoverInfo(const MapMarker &marker)
    {
        return {marker.text, marker.offset, marker.isSelected, marker.bubbleColor};
    }
    // The dot and its ring, centred in the area (without the shadow).
    static void paint(QPainter &painter, const QRectF &area, const QColor &colour);
};

} // namespace hv
