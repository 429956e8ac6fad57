#pragma once

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

namespace hv {

// The outline of every speech bubble on the map: a rounded body over the rectangle less its bottom 12
// pixels, and a tail whose tip lies 12 pixels below the middle of the body's bottom edge.
class MapBubbleBorder final
{
public:
    static constexpr qreal kTailHeight = 12;
    static constexpr qreal kCornerRadius = 18;

    MapBubbleBorder() = delete;

    // The space the outline takes from its rectangle: the tail at the bottom.
    [[nodiscard]] static QMarginsF dimensions() { return {0, 0, 0, kTailHeight}; }
    [[nodiscard]] static QPainterPath outerPath(const QRectF &rect);
    // The outline draws nothing inside.
    [[nodiscard]] static QPainterPath innerPath(const QRectF &rect)
    {
        Q_UNUSED(rect);
        return {};
    }
};

} // namespace hv
