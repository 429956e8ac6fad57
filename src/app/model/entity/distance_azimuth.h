#pragma once

#include <string_view>
#include <tuple>

#include "common/util/record.h"

namespace hv {

// The geodesic between two points: its length in metres (0 when not finite) and the initial bearing
// in degrees clockwise from true north, 0 <= azimuth < 360.
struct DistanceAzimuth final {
    double distance = 0;
    double azimuth = 0;

    static constexpr std::string_view typeName = "DistanceAzimuth";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&DistanceAzimuth::distance, "distance"), field(&DistanceAzimuth::azimuth, "azimuth")};
    }
};

} // namespace hv
