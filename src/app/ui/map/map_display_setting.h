#pragma once

#include "state/provider.h"

namespace hv {

// Whether the map draws the aerodromes' control and information zones. Every new map page starts with them
// shown.
inline constexpr StateProvider<bool> shouldShowAirspaceProvider{[](Ref) { return true; },
                                                                ProviderLifetime::autoDispose};

} // namespace hv
