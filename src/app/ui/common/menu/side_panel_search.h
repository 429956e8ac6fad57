#pragma once

namespace hv {

class ProviderContainer;

// The side panel's search state, reset when a session ends. The side panel does not exist yet: nothing
// to reset.
inline void clearSearchedAddress(ProviderContainer &) {}
inline void clearSearchedCoordinate(ProviderContainer &) {}
// With isLogout the selected group is cleared instead of taken from the user's display group.
inline void resetRpSearchCondition(ProviderContainer &, bool isLogout = false)
{
    (void)isLogout;
}

} // namespace hv
