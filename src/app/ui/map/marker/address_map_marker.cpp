/*
 * Builds the pin for a chosen address search result: build() reads the four providers registered
 * in the constructor and yields no marker until both coordinates are there.
 */
#include "ui/map/marker/address_map_marker.h"

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"

namespace hv {

namespace {

constexpr qreal kAddressMapMarkerTextSize = 17;
constexpr qreal kAddressMapMarkerBubbleHeight = 49;

} // namespace

AddressMapMarker::AddressMapMarker(ProviderContainer &container, MapLayerWidget *map) : MapPinLayer(container, map)
{
    // These four are the providers build() reads; one read there but not registered here could
    // change without the pin following.
    rebuildOn(searchedAddressLatitudeProvider);
    rebuildOn(searchedAddressLongitudeProvider);
    rebuildOn(selectedFullAddressNameProvider);
    rebuildOn(mapShouldHideAddressNameBubble);
}

std::optional<MapMarker> AddressMapMarker::build(const MapPainterInformation &viewport)
{
    const std::optional<double> latitude = container().read(searchedAddressLatitudeProvider);
    const std::optional<double> longitude = container().read(searchedAddressLongitudeProvider);
    // Only absence counts, so a coordinate of 0.0 still gives a pin.
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    // onTap is an empty callable rather than an unset one, so that the pin takes the tap instead
    // of leaving it to the map.
    return MapMarker{.imagePath = kLocatePinImage.toString(),
                     .offset = viewport.calcPinOffsetFromLatLon(*latitude, *longitude),
                     .onTap = [] {},
                     .isHiddenBubble = container().read(mapShouldHideAddressNameBubble),
                     .isSelected = false,
                     .text = container().read(selectedFullAddressNameProvider),
                     .bubbleColor = AppStyle::kMapBubble,
                     .bubbleTextSize = kAddressMapMarkerTextSize,
                     .bubbleHeight = kAddressMapMarkerBubbleHeight};
}

} // namespace hv
