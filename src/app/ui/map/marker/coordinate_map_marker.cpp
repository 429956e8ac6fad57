/*
 * Shows the pin of a coordinate search and draws its own bubble of degrees, minutes and seconds.
 * build() returns a marker for the pin alone and leaves the bubble's rectangle and text in two
 * fields, which paintBounds() and paintPin() then use. The public getters call marker() before
 * they return those fields, as the fields are only by-products of a build.
 */
#include "ui/map/marker/coordinate_map_marker.h"

#include <QPainter>

#include "common/extension/deg_min_sec_extension.h"
#include "model/entity/deg_min_sec.h"
#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/map/marker/map_marker_painter.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// From the map point: half the width to the left, 84 up.
constexpr qreal kCoordinateMapMarkerBubbleLift = 84;
constexpr QMarginsF kCoordinateMapMarkerPadding{16, 7, 16, 7};

} // namespace

// fromLatLon() converts a single angle, so it is called once for each coordinate; the line break
// makes two rows.
QString coordinateBubbleText(double latitude, double longitude)
{
    return u"北緯： "_s + DegMinSecExtension::toDisplayName(DegMinSec::fromLatLon(latitude)) + u"\n東経："_s +
           DegMinSecExtension::toDisplayName(DegMinSec::fromLatLon(longitude));
}

CoordinateMapMarker::CoordinateMapMarker(ProviderContainer &container, MapLayerWidget *map)
    : MapPinLayer(container, map)
{
    rebuildOn(searchedCoordinateLatitudeProvider);
    rebuildOn(searchedCoordinateLongitudeProvider);
    rebuildOn(mapShouldShowCoordinateBubble);
}

// Without the call to marker(), the field could still describe an earlier point or a bubble since
// hidden.
const std::optional<QRectF> &CoordinateMapMarker::bubbleRect()
{
    (void)marker();
    return _bubbleRect;
}

const QString &CoordinateMapMarker::bubbleText()
{
    (void)marker();
    return _bubbleText;
}

std::optional<MapMarker> CoordinateMapMarker::build(const MapPainterInformation &viewport)
{
    // Cleared before the early return, so that a search without a point leaves no old bubble
    // behind.
    _bubbleRect.reset();
    _bubbleText.clear();
    const std::optional<double> latitude = container().read(searchedCoordinateLatitudeProvider);
    const std::optional<double> longitude = container().read(searchedCoordinateLongitudeProvider);
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    const QPointF at = viewport.calcPinOffsetFromLatLon(*latitude, *longitude);
    if (container().read(mapShouldShowCoordinateBubble)) {
        // For a point at (400, 300) the bubble starts at (315, 216) and ends at (485, 282), 18
        // above the point.
        _bubbleRect =
            QRectF(at.x() - kBubbleWidth / 2, at.y() - kCoordinateMapMarkerBubbleLift, kBubbleWidth, kBubbleHeight);
        _bubbleText = coordinateBubbleText(*latitude, *longitude);
    }
    // The pin alone; the bubble is this layer's own.
    return MapMarker{.imagePath = kLocatePinImage.toString(), .offset = at, .isHiddenBubble = true};
}

// Being const, it cannot refresh the bubble and relies on the last build(). The margin is added
// because the bubble's shadow falls outside its rectangle.
QRectF CoordinateMapMarker::paintBounds(const MapMarkerGeometry &geometry) const
{
    const qreal margin = MapMarkerGeometry::kShadowMargin;
    const QRectF bounds = geometry.paintBounds();
    return _bubbleRect ? bounds | _bubbleRect->marginsAdded({margin, margin, margin, margin}) : bounds;
}

void CoordinateMapMarker::paintPin(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry)
{
    MapMarkerPainter &markerPainter = MapMarkerPainter::shared();
    markerPainter.paintPin(painter, marker.imagePath, geometry.pinRect);
    // Tests the field, not the marker, whose isHiddenBubble is true even while this bubble shows.
    if (_bubbleRect) {
        markerPainter.paintTextBubble(painter, *_bubbleRect, _bubbleText, kTextSize, kCoordinateMapMarkerPadding);
    }
}

} // namespace hv
