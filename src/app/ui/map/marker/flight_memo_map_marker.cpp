/*
 * Places a pin at the flight memo's latitude and longitude, which build() reads from the two
 * providers registered in the constructor.
 */
#include "ui/map/marker/flight_memo_map_marker.h"

#include "model/map/map_painter_information.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

namespace hv {

FlightMemoMapMarker::FlightMemoMapMarker(ProviderContainer &container, MapLayerWidget *map)
    : MapPinLayer(container, map)
{
    rebuildOn(flightMemoLatitudeProvider);
    rebuildOn(flightMemoLongitudeProvider);
}

std::optional<MapMarker> FlightMemoMapMarker::build(const MapPainterInformation &viewport)
{
    const std::optional<double> latitude = container().read(flightMemoLatitudeProvider);
    const std::optional<double> longitude = container().read(flightMemoLongitudeProvider);
    // Half a position is treated like none, while 0.0 is a valid coordinate.
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    // The empty onTap makes the pin take the tap; leaving it unset would let the tap through.
    return MapMarker{.imagePath = kLocatePinImage.toString(),
                     .offset = viewport.calcPinOffsetFromLatLon(*latitude, *longitude),
                     .onTap = [] {},
                     .isHiddenBubble = true};
}

} // namespace hv
