#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The departure base of a flight memo, copied when the memo was made. Missing or null JSON keys take the
// defaults and never fail a memo. Field-wise text form, but its own equality: a NaN coordinate is never
// equal, and the hash leaves the type out.
struct MemoLocation final {
    qint64 locationId = 0;
    QString locationName{};
    // Knots, for flight times.
    qint64 flightSpeed = 0;
    double latitude = 0.0;
    double longitude = 0.0;

    static constexpr std::string_view typeName = "MemoLocation";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        constexpr FieldOptions kOptional{.defaultIfNull = true};
        return std::tuple{field(&MemoLocation::locationId, "locationId", kOptional),
                          field(&MemoLocation::locationName, "locationName", kOptional),
                          field(&MemoLocation::flightSpeed, "flightSpeed", kOptional),
                          field(&MemoLocation::latitude, "latitude", kOptional),
                          field(&MemoLocation::longitude, "longitude", kOptional)};
    }

    friend bool operator==(const MemoLocation &, const MemoLocation &) = default;
};

[[nodiscard]] inline size_t qHash(const MemoLocation &value, size_t seed)
{
    return fieldsHash(value, seed);
}

} // namespace hv
