#include "common/util/date_time_text.h"

#include <QRegularExpression>

#include "common/util/format_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// [0-9] rather than \d, which would also take other digit scripts.
const QRegularExpression &iso8601Pattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "(Z|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return pattern;
}

int capturedInt(const QRegularExpressionMatch &match, int group)
{
    return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
}

// Qt gives an invalid value for a wall-clock time that a daylight-saving gap skips. Reading it with the
// offset in force before the gap moves it forward by the gap's length.
QDateTime localDateTime(QDate date, QTime time)
{
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    const QDateTime wallClockAsUtc(date, time, Qt::UTC);
    const int offsetBefore = wallClockAsUtc.addDays(-1).toLocalTime().offsetFromUtc();
    return wallClockAsUtc.addSecs(-offsetBefore).toLocalTime();
}

QString format(const QDateTime &value, QChar separator)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString text = u"%1-%2-%3%4%5:%6:%7.%8"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(separator)
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (value.timeSpec() == Qt::UTC) {
        text += u'Z';
    }
    return text;
}

} // namespace

QDateTime parseIso8601(QStringView text)
{
    const QRegularExpressionMatch match = iso8601Pattern().match(text);
    if (!match.hasMatch()) {
        throw FormatError("Invalid ISO-8601 date-time text");
    }
    const QDate date(capturedInt(match, 1), capturedInt(match, 2), capturedInt(match, 3));
    // Fractions are cut, never rounded, to whole milliseconds.
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    const QTime time(capturedInt(match, 4), capturedInt(match, 5), capturedInt(match, 6), fraction.toInt());
    if (!date.isValid() || !time.isValid()) {
        throw FormatError("Impossible date or time in an ISO-8601 text");
    }
    if (!match.hasCaptured(8)) {
        return localDateTime(date, time);
    }
    QDateTime utc(date, time, Qt::UTC);
    if (match.hasCaptured(9)) {
        const int hours = capturedInt(match, 10);
        const int minutes = capturedInt(match, 11);
        if (hours > 23 || minutes > 59) {
            throw FormatError("Impossible zone offset in an ISO-8601 text");
        }
        const int offset = (hours * 60 + minutes) * 60;
        utc = utc.addSecs(match.capturedView(9) == u"+" ? -offset : offset);
        // A zone can move the instant out of the four-digit years, which could then not be written back in a
        // form this reader takes.
        if (const int year = utc.date().year(); year < 1 || year > 9999) {
            throw FormatError("Date beyond the years 0001 to 9999 in an ISO-8601 text");
        }
    }
    return utc;
}

QString iso8601String(const QDateTime &value)
{
    return format(value, u'T');
}

QString dateTimeText(const QDateTime &value)
{
    return format(value, u' ');
}

} // namespace hv
