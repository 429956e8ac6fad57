#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace hv {

// Integer helpers of the map's pixel and tile arithmetic. C++'s / and % round towards zero, so west of the
// antimeridian (negative pixels) they would put a pixel into the wrong tile; and casting a double that is not
// finite or does not fit to an integer is undefined behaviour.

// The remainder in 0 to divisor - 1 (divisor > 0): euclideanModulo(-1, 256) is 255.
[[nodiscard]] constexpr std::int64_t euclideanModulo(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// The quotient rounded towards minus infinity (divisor > 0), the partner of euclideanModulo.
[[nodiscard]] constexpr std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    return (value - euclideanModulo(value, divisor)) / divisor;
}

// value with its fraction dropped towards zero, held within [-limit, limit]; not a number gives 0. The limit
// is at most 2^53, so that it converts to a double exactly.
[[nodiscard]] inline std::int64_t truncatedWithin(double value, std::int64_t limit)
{
    if (std::isnan(value)) {
        return 0;
    }
    const auto bound = static_cast<double>(limit);
    if (value >= bound) {
        return limit;
    }
    if (value <= -bound) {
        return -limit;
    }
    return static_cast<std::int64_t>(value);
}

// The same, floored: towards minus infinity.
[[nodiscard]] inline std::int64_t flooredWithin(double value, std::int64_t limit)
{
    return truncatedWithin(std::floor(value), limit);
}

} // namespace hv
