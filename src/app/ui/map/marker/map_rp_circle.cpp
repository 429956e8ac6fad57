/*
 * Draws a filled disc and a white ring around one centre, leaving the painter's state as it was.
 */
#include "ui/map/marker/map_rp_circle.h"

#include <QPainter>

#include "ui/common/app_style.h"

namespace hv {

void MapRpCircle::paint(QPainter &painter, const QRectF &area, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = area.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, kRadius, kRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppStyle::kWhite, kRingWidth));
    // The stroke reaches 0.7 to each side of 9.3, so it ends at 10, the disc's edge.
    painter.drawEllipse(centre, kRingRadius, kRingRadius);
    painter.restore();
}

} // namespace hv
