#pragma once

#include <optional>

#include <QPointF>

#include "common/constant/select_marker_state_type.h"
#include "state/provider.h"
#include "ui/map/marker/map_pin_layer.h"

namespace hv {

// The caution pin of the caution placing, shown in one step only: the pin following the mouse while
// selecting, which has no hit shape (its box ends at the pointer and would swallow the placing click), or
// the pin at the tapped point while the form is open, which takes taps and does nothing.
class CautionPlacingMarker final : public MapPinLayer
{
public:
    CautionPlacingMarker(ProviderContainer &container, MapLayerWidget *map, SelectMarkerStateType step);

protected:
    std::optional<MapMarker> build(const MapPainterInformation &viewport) override;

private:
    const StateProvider<std::optional<QPointF>> &position() const;

    SelectMarkerStateType _step;
};

} // namespace hv
