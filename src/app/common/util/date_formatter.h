#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace hv {

// Turns date-times into the texts shown to users, written into CSV rows and file names, and sent in
// request bodies. A pattern knows runs of y (the year, zero-padded to the run's length and never cut),
// MM, dd, HH, mm and ss; every other character is copied. The value is formatted in its own time zone
// with ASCII digits, whatever the locale. (QDateTime::toString(pattern) would print "yy" as two digits
// and read other letters as fields.)
class DateFormatter final
{
public:
    DateFormatter() = delete;

    // yyyy/MM/dd
    [[nodiscard]] static QString dateStringForViewFromDateTime(const QDateTime &value);
    // The empty text for a null value.
    [[nodiscard]] static QString dateStringFromDateTime(const std::optional<QDateTime> &value,
                                                        QStringView format = u"yyyy-MM-dd");
};

} // namespace hv
