#pragma once

#include <QString>

namespace hv {

struct Location;

// How the base screens write a base's values; an absent value is an empty text, never a placeholder word.
struct LocationTexts final {
    LocationTexts() = delete;

    // Latitude, a line break, longitude, each as 35度06分10秒 (an absent one empty); empty when both are absent.
    static QString coordinates(const Location &location);
    // The major code, `blanks` blanks, the sub code.
    static QString managementCode(const Location &location, int blanks);
    static QString flightSpeed(const Location &location);
};

} // namespace hv
