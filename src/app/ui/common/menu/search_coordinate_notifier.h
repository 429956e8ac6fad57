#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "model/entity/deg_min_sec.h"
#include "state/provider.h"

namespace hv {

// The point of the last coordinate search, which the map marks with the coordinate pin; absent while none.
// Application-wide, for the run.
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }};
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }};

// The six parts of a coordinate entry, north latitude first.
enum class CoordinateField {
    latitudeDegree,
    latitudeMinute,
    latitudeSecond,
    longitudeDegree,
    longitudeMinute,
    longitudeSecond
};

inline constexpr std::size_t kCoordinateFieldCount = 6;
inline constexpr std::array<CoordinateField, kCoordinateFieldCount> kCoordinateFields{
    CoordinateField::latitudeDegree,  CoordinateField::latitudeMinute,  CoordinateField::latitudeSecond,
    CoordinateField::longitudeDegree, CoordinateField::longitudeMinute, CoordinateField::longitudeSecond};

[[nodiscard]] constexpr std::size_t fieldIndex(CoordinateField field)
{
    return static_cast<std::size_t>(field);
}

// The texts of the six parts, indexed by fieldIndex.
using CoordinateTexts = std::array<QString, kCoordinateFieldCount>;

// What checking an entry gives: the texts after normalising (padded minutes and seconds, the cleared parts
// empty), the parts to clear, and latitude and longitude when both degrees are in range.
struct CoordinateCheck {
    CoordinateTexts texts;
    QList<CoordinateField> cleared;
    std::optional<std::pair<DegMinSec, DegMinSec>> latLon;

    friend bool operator==(const CoordinateCheck &, const CoordinateCheck &) = default;
};

// Normalises and checks a coordinate entry. Minutes and seconds of one or two characters are padded to two
// ("5" -> "05"), longer ones lose their leading zeros ("005" -> "5", "000" -> ""); degrees stay as typed.
// Every part reads as a whole number, empty or not a number as 0; a part out of its range is cleared (a
// degree then gives no result, a minute or second counts as 0). A run of digits too long to read is a number
// out of range, never 0.
[[nodiscard]] CoordinateCheck verifySearchValues(const CoordinateTexts &texts);

} // namespace hv
