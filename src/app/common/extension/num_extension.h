#pragma once

#include <concepts>
#include <optional>

namespace hv {

template <class T>
concept Number = std::integral<T> || std::floating_point<T>;

// Range tests on numbers. The coordinate ranges are the area of Japan the system accepts; they are written
// only here.
struct NumExtension final {
    NumExtension() = delete;

    // 20 <= value < 47
    template <Number T>
    static constexpr bool isValidLatitude(T value)
    {
        return value >= T(20) && value < T(47);
    }

    // 122 <= value < 155
    template <Number T>
    static constexpr bool isValidLongitude(T value)
    {
        return value >= T(122) && value < T(155);
    }

    // 0 <= value <= 59
    template <Number T>
    static constexpr bool isValidMinOrSec(T value)
    {
        return value >= T(0) && value <= T(59);
    }

    // Both coordinates inside the area; a null one counts as 0, which lies outside.
    static constexpr bool isValidLatitudeLongitude(std::optional<double> latitude, std::optional<double> longitude)
    {
        return isValidLatitude(latitude.value_or(0.0)) && isValidLongitude(longitude.value_or(0.0));
    }
};

} // namespace hv
