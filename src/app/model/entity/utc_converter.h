#pragma once

#include <QDateTime>
#include <QJsonValue>

namespace hv {

// The JSON form of a flight memo's day. The server sends the day as UTC midnight; the memo holds local
// midnight of the same calendar date, whatever the machine's zone.
struct UtcConverter final {
    // An ISO-8601 date or date-time: with "Z" or an offset its UTC calendar date counts, otherwise the date
    // as written. Gives local midnight of that date. Throws JsonTypeError for a value that is not a
    // string and FormatError for a text that is not ISO-8601.
    static QDateTime fromJson(const QJsonValue &value);
    // UTC midnight of the value's calendar date in its own zone, as "2024-05-01 00:00:00.000Z".
    static QJsonValue toJson(const QDateTime &value);
};

} // namespace hv
