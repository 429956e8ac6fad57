#pragma once

#include <QDateTime>

namespace hv {

class DateOnlyCompare final
{
public:
    DateOnlyCompare() = delete;

    // True when both have the same calendar date, each taken in its own time zone (a UTC value by its
    // UTC date, a local one by its local date); the time of day is ignored.
    [[nodiscard]] static bool isSameDate(const QDateTime &a, const QDateTime &b);
};

} // namespace hv
