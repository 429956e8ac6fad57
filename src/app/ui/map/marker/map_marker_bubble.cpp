/*
 * Gives the place of a bubble that stands without a pin, and the size of its text, measured in the
 * same font as the marker bubbles.
 */
#include "ui/map/marker/map_marker_bubble.h"

#include <QFontMetricsF>

#include "ui/map/marker/map_marker.h"

namespace hv {

namespace {

constexpr qreal kTextPadding = 32;
// layoutMapMarker lifts a bubble 45 high by (82 + 45) / 2 = 63.5, so this one sits one pixel lower
// over the same point.
constexpr qreal kLift = 62.5;

} // namespace

QRectF MapMarkerBubble::rect(const MouseHoverBubbleInfo &info, qreal textWidth)
{
    const qreal width = textWidth + kTextPadding;
    return {info.offset.x() - width / 2, info.offset.y() - kLift, width, kHeight};
}

QSizeF mapMarkerBubbleTextPainterSize(const QString &text)
{
    const QFontMetricsF metrics(mapMarkerFont(MapMarkerBubble::kTextSize));
    // The height is that of one line of the font whatever the text, so an empty text still gives a
    // full line high and 0 wide.
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace hv
