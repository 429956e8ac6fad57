/*
 * Splits decimal degrees into degrees, minutes and seconds, and gives the result its JSON seconds
 * and its hash.
 */
#include "model/entity/deg_min_sec.h"

#include <cmath>

#include "common/util/number_text.h"

namespace hv {

QJsonValue TruncatedSecondCodec::toJson(double second)
{
    // JSON has no NaN, so null is written instead.
    if (std::isnan(second)) {
        return QJsonValue(QJsonValue::Null);
    }
    // Integers keep -0.5 from being written as "-0"; beyond 64 bits the truncated double is written.
    if (const std::optional<qint64> whole = truncatedInt64(second)) {
        return *whole;
    }
    return std::trunc(second);
}

DegMinSec DegMinSec::fromLatLon(double value)
{
    // The casts to qint64 below are undefined for values outside its range; NaN and infinities are
    // refused here too.
    if (!std::isfinite(value) || std::abs(value) >= 0x1p62) {
        return {};
    }
    // Rounding down keeps the remainder non-negative: -35.25 leaves 0.75 above -36, hence 45
    // minutes.
    const double degree = std::floor(value);
    const double minutes = (value - degree) * 60;
    const double minute = std::floor(minutes);
    return {.degree = static_cast<qint64>(degree),
            .minute = static_cast<qint64>(minute),
            .second = (minutes - minute) * 60};
}

size_t qHash(const DegMinSec &value, size_t seed)
{
    using IntCodec = FieldCodec<std::optional<qint64>>;
    return IntCodec::hash(value.degree, seed) ^ IntCodec::hash(value.minute, seed) ^
           FieldCodec<std::optional<double>>::hash(value.second, seed);
}

} // namespace hv
