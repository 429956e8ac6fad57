#pragma once

namespace hv {

struct HeliSpeed final {
    HeliSpeed() = delete;

    // Knots to kilometres per hour, rounded to four decimals (110 kt gives 203.72).
    static double ktTokilometerPerHour(double kt);
};

} // namespace hv
