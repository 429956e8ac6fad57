#pragma once

#include "ui/map/marker/map_pin_layer.h"

namespace hv {

// The pin of the flight-memo entry chosen in the flight memo panel, without bubble. A tap on it does nothing,
// and does not reach the map.
class FlightMemoMapMarker final : public MapPinLayer
{
public:
    FlightMemoMapMarker(ProviderContainer &container, MapLayerWidget *map);

protected:
    std::optional<MapMarker> build(const MapPainterInformation &viewport) override;
};

} // namespace hv
