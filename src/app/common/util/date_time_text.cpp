#include "common/util/date_time_text.h"

#include <optional>

#include "common/util/format_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Read by hand rather than by a regular expression: a change list reads a date-time for every record, and a
// match (which also takes the pattern's lock) cost several times the reading.
class Iso8601Reader final
{
public:
    explicit Iso8601Reader(QStringView text) : _text(text) {}

    [[nodiscard]] bool atEnd() const { return _at == _text.size(); }
    [[nodiscard]] bool take(char16_t c)
    {
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }
    // Exactly `count` digits 0-9 (never another script's digits), or nothing taken.
    [[nodiscard]] std::optional<int> number(qsizetype count)
    {
        if (_text.size() - _at < count) {
            return std::nullopt;
        }
        int value = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = _text[_at + i].unicode();
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = value * 10 + (c - u'0');
        }
        _at += count;
        return value;
    }
    // A run of one or more digits as milliseconds: cut, never rounded, after three.
    [[nodiscard]] std::optional<int> fractionMs()
    {
        int ms = 0;
        qsizetype digits = 0;
        for (; _at < _text.size() && _text[_at] >= u'0' && _text[_at] <= u'9'; ++_at, ++digits) {
            if (digits < 3) {
                ms = ms * 10 + (_text[_at].unicode() - u'0');
            }
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (; digits < 3; ++digits) {
            ms *= 10;
        }
        return ms;
    }

private:
    QStringView _text;
    qsizetype _at = 0;
};

[[noreturn]] void invalidText()
{
    throw FormatError("Invalid ISO-8601 date-time text");
}

// A number the text must hold here.
int required(std::optional<int> value)
{
    if (!value) {
        invalidText();
    }
    return *value;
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
    Iso8601Reader reader(text);
    const int year = required(reader.number(4));
    const int month = required(reader.take(u'-') ? reader.number(2) : std::nullopt);
    const int day = required(reader.take(u'-') ? reader.number(2) : std::nullopt);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    bool zoned = false;
    int offsetSign = 0; // +1 ahead of UTC, -1 behind, 0 none
    int offsetHours = 0;
    int offsetMinutes = 0;
    if (reader.take(u'T') || reader.take(u' ')) {
        hour = required(reader.number(2));
        if (reader.take(u':')) {
            minute = required(reader.number(2));
            if (reader.take(u':')) {
                second = required(reader.number(2));
                if (reader.take(u'.') || reader.take(u',')) {
                    ms = required(reader.fractionMs());
                }
            }
        }
        if (reader.take(u'Z')) {
            zoned = true;
        } else if (reader.take(u'+')) {
            offsetSign = 1;
        } else if (reader.take(u'-')) {
            offsetSign = -1;
        }
        if (offsetSign != 0) {
            zoned = true;
            offsetHours = required(reader.number(2));
            if (reader.take(u':')) {
                offsetMinutes = required(reader.number(2));
            } else if (const std::optional<int> minutes = reader.number(2)) {
                offsetMinutes = *minutes;
            }
        }
    }
    if (!reader.atEnd()) {
        invalidText();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid()) {
        throw FormatError("Impossible date or time in an ISO-8601 text");
    }
    if (!zoned) {
        return localDateTime(date, time);
    }
    QDateTime utc(date, time, Qt::UTC);
    if (offsetSign != 0) {
        if (offsetHours > 23 || offsetMinutes > 59) {
            throw FormatError("Impossible zone offset in an ISO-8601 text");
        }
        const int offset = (offsetHours * 60 + offsetMinutes) * 60;
        utc = utc.addSecs(offsetSign > 0 ? -offset : offset);
        // A zone can move the instant out of the four-digit years, which could then not be written back in a
        // form this reader takes.
        if (const int utcYear = utc.date().year(); utcYear < 1 || utcYear > 9999) {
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
