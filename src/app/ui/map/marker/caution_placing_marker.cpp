/*
 * Shows the caution pin for the one placing step given at construction: position() picks that
 * step's provider, and build() yields a marker only while the current state is that step and a
 * point is set.
 */
#include "ui/map/marker/caution_placing_marker.h"

#include "ui/map/map_notifier.h"

namespace hv {

CautionPlacingMarker::CautionPlacingMarker(ProviderContainer &container, MapLayerWidget *map,
                                           SelectMarkerStateType step)
    : MapPinLayer(container, map), _step(step)
{
    rebuildOn(selectCautionMarkerStateProvider);
    // The initialiser list has already set _step, so position() picks the right provider here.
    rebuildOn(position());
}

const StateProvider<std::optional<QPointF>> &CautionPlacingMarker::position() const
{
    return _step == SelectMarkerStateType::adding ? _addCautionMarkerProvider : _selectingCautionMarkerProvider;
}

std::optional<MapMarker> CautionPlacingMarker::build(const MapPainterInformation &)
{
    if (selectMarkerStateTypeFrom(container().read(selectCautionMarkerStateProvider)) != _step) {
        return std::nullopt;
    }
    const std::optional<QPointF> at = container().read(position());
    if (!at) {
        return std::nullopt;
    }
    // The point is used as it stands, without the viewport. The cast to std::function gives both
    // branches of the conditional a common type, which a lambda and nullptr lack.
    return MapMarker{.imagePath = kCautionPinImage.toString(),
                     .offset = *at,
                     .onTap = _step == SelectMarkerStateType::adding ? std::function<void()>([] {}) : nullptr,
                     .isHiddenBubble = true};
}

} // namespace hv
