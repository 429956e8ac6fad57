#pragma once

#include "ui/map/marker/map_pin_layer.h"

namespace hv {

// The pin of the chosen address search result, with the full address name in its bubble while the side panel
// shows it. A tap on it does nothing, and does not reach the map.
class AddressMapMarker final : public MapPinLayer
{
public:
    AddressMapMarker(ProviderContainer &container, MapLayerWidget *map);

protected:
    std::optional<MapMarker> build(const MapPainterInformation &viewport) override;
};

} // namespace hv
