#pragma once

#include <optional>

#include "state/provider.h"

namespace hv {

class ProviderContainer;

// The point of the flight-memo entry chosen in the flight memo panel, marked on the map with the flight-memo
// pin; nothing while none is chosen. Disposed with the pin that shows it.
inline constexpr StateProvider<std::optional<double>> flightMemoLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }, ProviderLifetime::autoDispose};
inline constexpr StateProvider<std::optional<double>> flightMemoLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }, ProviderLifetime::autoDispose};

// Shows the destination results of the flight memo panel for the search its form has just stored.
void openDestinationSearchResults(ProviderContainer &container);

} // namespace hv
