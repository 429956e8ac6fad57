#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace hv {

// Reads an ISO-8601 date or date-time: a date alone, or a date and a time separated by "T" or a blank,
// as hh[:mm[:ss[(.|,)fraction]]], with an optional "Z" or ±hh[:mm]. With a zone the result is the UTC
// instant (Qt::UTC); without one it is local time, moved forward by the gap when it falls into a
// daylight-saving gap. The fraction is cut to milliseconds. Throws FormatError for other texts, for
// impossible dates and times, and for an instant whose UTC year falls outside 0001 to 9999.
[[nodiscard]] QDateTime parseIso8601(QStringView text);

// yyyy-MM-ddTHH:mm:ss.zzz, with "Z" appended for UTC.
[[nodiscard]] QString iso8601String(const QDateTime &value);

// The text form of date-times in records: yyyy-MM-dd HH:mm:ss.zzz, with "Z" appended for UTC.
[[nodiscard]] QString dateTimeText(const QDateTime &value);

} // namespace hv
