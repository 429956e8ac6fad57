#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// One destination of a flight memo: a rendezvous point or a point picked by coordinates. Missing or null
// JSON keys take the defaults. Field-wise text form, but its own equality: a NaN coordinate is never
// equal, and the hash leaves the type out.
struct Destination final {
    QString rendezvousPointName = QStringLiteral("-");
    double latitude = 0.0;
    double longitude = 0.0;

    static constexpr std::string_view typeName = "Destination";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        constexpr FieldOptions kOptional{.defaultIfNull = true};
        return std::tuple{field(&Destination::rendezvousPointName, "rendezvousPointName", kOptional),
                          field(&Destination::latitude, "latitude", kOptional),
                          field(&Destination::longitude, "longitude", kOptional)};
    }

    friend bool operator==(const Destination &, const Destination &) = default;
};

[[nodiscard]] inline size_t qHash(const Destination &value, size_t seed)
{
    return fieldsHash(value, seed);
}

} // namespace hv
