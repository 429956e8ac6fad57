/*
 * Formats date-times with one left-to-right scan of the pattern: a run of y is taken whole, then
 * the two-letter fields are tried, and a character that starts neither is copied. Both public
 * methods share this scan and differ in their pattern and in accepting a missing value.
 */
#include "common/util/date_formatter.h"

#include <array>
#include <utility>

namespace hv {

namespace {

QString padded(int number, qsizetype width)
{
    // The sign goes in front of the padded digits and is not counted in the width: -5 at width 4
    // gives -0005.
    QString digits = QString::number(qAbs(number)).rightJustified(width, u'0');
    return number < 0 ? u'-' + digits : digits;
}

QString formatPattern(const QDateTime &value, QStringView pattern)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const std::array<std::pair<QStringView, int>, 5> twoDigitFields{{{u"MM", date.month()},
                                                                     {u"dd", date.day()},
                                                                     {u"HH", time.hour()},
                                                                     {u"mm", time.minute()},
                                                                     {u"ss", time.second()}}};
    QString text;
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        if (pattern[pos] == u'y') {
            // For 2024, yy gives 2024 and yyyyyy gives 002024.
            qsizetype run = 0;
            while (pos + run < pattern.size() && pattern[pos + run] == u'y') {
                ++run;
            }
            text += padded(date.year(), run);
            pos += run;
            continue;
        }
        bool matched = false;
        for (const auto &[token, number] : twoDigitFields) {
            // The comparison is case-sensitive, which keeps MM (month) apart from mm (minute). In
            // March, MMM gives 03M.
            if (pattern.sliced(pos).startsWith(token)) {
                text += padded(number, 2);
                pos += token.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            text += pattern[pos];
            ++pos;
        }
    }
    return text;
}

} // namespace

QString DateFormatter::dateStringForViewFromDateTime(const QDateTime &value)
{
    return formatPattern(value, u"yyyy/MM/dd");
}

QString DateFormatter::dateStringFromDateTime(const std::optional<QDateTime> &value, QStringView format)
{
    return value ? formatPattern(*value, format) : QString();
}

} // namespace hv
