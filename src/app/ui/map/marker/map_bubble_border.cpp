#include "ui/map/marker/map_bubble_border.h"

#include <algorithm>

namespace hv {

QPainterPath MapBubbleBorder::outerPath(const QRectF &rect)
{
    const QRectF body = rect.adjusted(0, 0, 0, -kTailHeight);
    // A body too small for the corners gets round ends, the same radius on both axes.
    const qreal radius = std::max<qreal>(0, std::min({kCornerRadius, body.width() / 2, body.height() / 2}));
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    const QPointF bottomCentre(body.center().x(), body.bottom());
    QPainterPath tail;
    tail.moveTo(bottomCentre.x() - kTailHeight, bottomCentre.y());
    tail.lineTo(bottomCentre.x(), bottomCentre.y() + kTailHeight);
    tail.lineTo(bottomCentre.x() + kTailHeight, bottomCentre.y());
    tail.closeSubpath();
    // Winding fill, so the tail and the body are one shape whatever their directions.
    path.addPath(tail);
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace hv
