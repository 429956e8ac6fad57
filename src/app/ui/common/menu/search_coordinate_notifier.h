#pragma once

#include <optional>

#include "state/provider.h"

namespace hv {

// The point of the last coordinate search, which the map marks with the coordinate pin; absent while none.
// Application-wide, for the run.
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }};
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }};

} // namespace hv
