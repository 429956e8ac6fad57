#pragma once

#include "common/extension/num_extension.h"

namespace hv {

// The one rule for which coordinates the system accepts: the area of Japan.
struct LatitudeLongitudeValidator final {
    LatitudeLongitudeValidator() = delete;

    template <Number T>
    static constexpr bool isValidLatitude(T value)
    {
        return NumExtension::isValidLatitude(value);
    }

    template <Number T>
    static constexpr bool isValidLongitude(T value)
    {
        return NumExtension::isValidLongitude(value);
    }
};

} // namespace hv
