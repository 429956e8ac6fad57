/*
 * Places a marker's parts on the screen and supplies the font of its text. layoutMapMarker turns a
 * marker, the zoom level and a text measure into a geometry; that geometry then tells which area
 * painting touches and whether a position hits the marker. mapMarkerTextWidth measures with
 * mapMarkerFont, so a bubble sized by it fits the text drawn in that font.
 */
#include "ui/map/marker/map_marker.h"

#include <QFontMetricsF>

#include "ui/common/app_style.h"
#include "ui/map/marker/map_bubble_border.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Half of the gap the bubble's top keeps above the map point, beyond half its height.
constexpr qreal kMapMarkerBubbleLift = 82;
// The bubble's width beyond its text.
constexpr qreal kBubbleTextPadding = 32;
constexpr qreal kLetterSpacing = 0.18;

} // namespace

QRectF MapMarkerGeometry::paintBounds() const
{
    const QMarginsF shadow(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    QRectF bounds = pinRect.marginsAdded(shadow);
    if (bubbleRect) {
        bounds |= bubbleRect->marginsAdded(shadow);
    }
    return bounds;
}

bool MapMarkerGeometry::contains(QPointF position) const
{
    if (pinRect.contains(position)) {
        return true;
    }
    // The box test comes first, so the path is built only for positions inside the box; the path
    // then turns away those in the box but outside the outline.
    return bubbleRect && bubbleRect->contains(position) && MapBubbleBorder::outerPath(*bubbleRect).contains(position);
}

MapMarkerGeometry layoutMapMarker(const MapMarker &marker, int zoomLevel, const MapMarkerTextMeasure &measure)
{
    MapMarkerGeometry geometry;
    const QPointF at = marker.offset;
    geometry.pinRect = QRectF(at.x() - MapMarkerGeometry::kPinSize / 2, at.y() - MapMarkerGeometry::kPinSize,
                              MapMarkerGeometry::kPinSize, MapMarkerGeometry::kPinSize);
    // Returns before the bubble is considered, so a dot has no bubble even when the marker is
    // selected.
    if (zoomLevel == 12 && marker.imagePath == kRendezvousPointPinImage) {
        geometry.shape = MapMarkerGeometry::Shape::dot;
        return geometry;
    }
    if (!marker.isHiddenBubble || marker.isSelected) {
        const qreal width = measure(marker.text, marker.bubbleTextSize) + kBubbleTextPadding;
        // For the point (100, 200), a text 68 wide and a bubble 45 high: width 100, left 50, top
        // 200 - 127 / 2 = 136.5.
        geometry.bubbleRect = QRectF(at.x() - width / 2, at.y() - (kMapMarkerBubbleLift + marker.bubbleHeight) / 2,
                                     width, marker.bubbleHeight);
    }
    return geometry;
}

QFont mapMarkerFont(qreal size)
{
    QFont font(AppStyle::kFontFamily.toString());
    // Qt takes whole pixel sizes here, so 12.6 becomes 13.
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return font;
}

qreal mapMarkerTextWidth(const QString &text, qreal size)
{
    return QFontMetricsF(mapMarkerFont(size)).horizontalAdvance(text);
}

} // namespace hv
