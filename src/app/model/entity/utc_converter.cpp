#include "model/entity/utc_converter.h"

#include "common/util/date_time_text.h"
#include "common/util/json_type_error.h"

namespace hv {

QDateTime UtcConverter::fromJson(const QJsonValue &value)
{
    if (!value.isString()) {
        throw JsonTypeError("a date string");
    }
    // The parser gives a UTC instant for texts with a zone, so date() is then the UTC date.
    const QDateTime parsed = parseIso8601(value.toString());
    return parsed.date().startOfDay(Qt::LocalTime);
}

QJsonValue UtcConverter::toJson(const QDateTime &value)
{
    // The record text form has exactly the server's layout: a blank, milliseconds and "Z" for UTC.
    return dateTimeText(value.date().startOfDay(Qt::UTC));
}

} // namespace hv
