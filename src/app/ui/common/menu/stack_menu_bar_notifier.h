#pragma once

#include "state/provider.h"

namespace hv {

// Whether the search pins show their bubbles, which follows the side panel's state and open tab. The
// panel has no search states yet, so the address pin shows no name and the coordinate pin no bubble.
inline constexpr Provider<bool> mapShouldHideAddressNameBubble{[](Ref) { return true; }, ProviderLifetime::autoDispose};
inline constexpr Provider<bool> mapShouldShowCoordinateBubble{[](Ref) { return false; }, ProviderLifetime::autoDispose};

} // namespace hv
