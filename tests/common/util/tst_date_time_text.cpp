/*
 * Checks the ISO 8601 reader and the two writers beside it. Text without a zone is read as local
 * time, and text with Z or an offset becomes a UTC value, so the offset itself is not kept. Text
 * that doesn't fit the form, names an impossible date or time, or leaves the years 1 to 9999
 * raises FormatError. The last slot sends written text back through the reader, which ties the two
 * directions together.
 */
#include <QTest>
#include <QTimeZone>

#include "common/util/date_time_text.h"
#include "common/util/format_error.h"

using namespace Qt::StringLiterals;

namespace hv {

class DateTimeTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void daylightSavingGapMovesForward();
    void writesIso8601();
};

void DateTimeTextTest::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDate day(2024, 5, 1);
    QTest::newRow("date only is local midnight") << u"2024-05-01"_s << day.startOfDay();
    QTest::newRow("T") << u"2024-05-01T09:30:15"_s << QDateTime(day, QTime(9, 30, 15));
    QTest::newRow("blank") << u"2024-05-01 09:30:15.250"_s << QDateTime(day, QTime(9, 30, 15, 250));
    QTest::newRow("hours only") << u"2024-05-01T09"_s << QDateTime(day, QTime(9, 0));
    QTest::newRow("hours and minutes") << u"2024-05-01 09:30"_s << QDateTime(day, QTime(9, 30));
    // Digits beyond the third are cut, not rounded: .123999 stays 123 ms.
    QTest::newRow("comma fraction cut to ms")
        << u"2024-05-01T09:30:15,123999"_s << QDateTime(day, QTime(9, 30, 15, 123));
    QTest::newRow("short fraction") << u"2024-05-01T09:30:15.5"_s << QDateTime(day, QTime(9, 30, 15, 500));
    QTest::newRow("Z") << u"2024-05-01T09:30:00Z"_s << QDateTime(day, QTime(9, 30), Qt::UTC);
    QTest::newRow("blank and Z") << u"2024-05-01 00:00:00.000Z"_s << QDateTime(day, QTime(0, 0), Qt::UTC);
    // Midnight at nine hours ahead is 15:00 UTC on the day before, so the date changes too.
    QTest::newRow("+09:00 is a UTC instant")
        << u"2024-05-01T00:00:00+09:00"_s << QDateTime(QDate(2024, 4, 30), QTime(15, 0), Qt::UTC);
    // A negative offset is added to reach UTC: 00:00 + 5:30 = 05:30.
    QTest::newRow("-05:30") << u"2024-05-01T00:00:00-05:30"_s << QDateTime(day, QTime(5, 30), Qt::UTC);
    QTest::newRow("+0900") << u"2024-05-01T09:00+0900"_s << QDateTime(day, QTime(0, 0), Qt::UTC);
    QTest::newRow("+09") << u"2024-05-01T09:00+09"_s << QDateTime(day, QTime(0, 0), Qt::UTC);
    // After the hour, -01 is an offset and not part of the time, so 09:00 becomes 10:00 UTC.
    QTest::newRow("hours and zone") << u"2024-05-01T09-01"_s << QDateTime(day, QTime(10, 0), Qt::UTC);
    QTest::newRow("leap day") << u"2024-02-29"_s << QDate(2024, 2, 29).startOfDay();
    // This row and the next are the outermost accepted instants. The range applies after
    // conversion to UTC: 09:00 less nine hours is exactly the start of year 1.
    QTest::newRow("first instant of year 1")
        << u"0001-01-01T09:00:00+09:00"_s << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("last instant of year 9999")
        << u"9999-12-31T22:59:59.999-01:00"_s << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
}

void DateTimeTextTest::parses()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = parseIso8601(text);
    QCOMPARE(parsed, expected);
    // QDateTime's equality compares instants, so a value with the wrong time spec could still pass
    // the line above.
    QCOMPARE(parsed.timeSpec(), expected.timeSpec());
}

void DateTimeTextTest::refuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("month 13") << u"2024-13-01"_s;
    QTest::newRow("30 February") << u"2024-02-30"_s;
    QTest::newRow("29 February of a common year") << u"2023-02-29"_s;
    QTest::newRow("hour 25") << u"2024-05-01T25:00:00"_s;
    QTest::newRow("minute 60") << u"2024-05-01T10:60"_s;
    QTest::newRow("offset hour 24") << u"2024-05-01T10:00+24:00"_s;
    QTest::newRow("one-digit month") << u"2024-5-01"_s;
    QTest::newRow("T without time") << u"2024-05-01T"_s;
    QTest::newRow("zone without time") << u"2024-05-01Z"_s;
    QTest::newRow("trailing text") << u"2024-05-01T10:00:00Zx"_s;
    // As with the "trailing text" row, the whole input must match; a final line break is not
    // ignored.
    QTest::newRow("trailing newline") << u"2024-05-01\n"_s;
    // Digits have to be ASCII, although Unicode classes the full-width ones as digits too.
    QTest::newRow("full-width digits") << u"２０２４-05-01"_s;
    QTest::newRow("not a date") << u"yesterday"_s;
    QTest::newRow("one-digit hour") << u"2024-05-01T9:30"_s;
    QTest::newRow("point without fraction") << u"2024-05-01T09:30:15."_s;
    // A fraction is allowed after seconds and nowhere else, so .5 is not read as half a minute.
    QTest::newRow("fraction without seconds") << u"2024-05-01T09:30.5"_s;
    QTest::newRow("offset of three digits") << u"2024-05-01T09:00+090"_s;
    QTest::newRow("offset colon without minutes") << u"2024-05-01T09:00+09:0"_s;
    QTest::newRow("offset minute 60") << u"2024-05-01T09:00+09:60"_s;
    QTest::newRow("date cut short") << u"2024-05"_s;
    QTest::newRow("year 0") << u"0000-06-01"_s;
    // Written back, these would need a year of five digits or a sign.
    QTest::newRow("zone moves it before year 1") << u"0001-01-01T08:59:59+09:00"_s;
    // 23:00 plus one hour is midnight on 1 January 10000, although the written date itself is in
    // range.
    QTest::newRow("zone moves it past 9999") << u"9999-12-31T23:00:00-01:00"_s;
}

void DateTimeTextTest::refuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(FormatError, (void)parseIso8601(text));
}

// A local time that the clocks skip must come out valid and later, not be refused. The skipped
// hour exists just in zones with that change, so the expected time depends on the machine's zone.
void DateTimeTextTest::daylightSavingGapMovesForward()
{
    // 02:30 on 10 March 2024 does not exist in Los Angeles: clocks go from 02:00 to 03:00.
    const QDateTime parsed = parseIso8601(u"2024-03-10T02:30:00"_s);
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    if (QTimeZone::systemTimeZoneId() == "America/Los_Angeles") {
        QCOMPARE(parsed.time(), QTime(3, 30));
        // 03:30 is already summer time there, seven hours behind UTC, which makes 10:30.
        QCOMPARE(parsed.toUTC(), QDateTime(QDate(2024, 3, 10), QTime(10, 30), Qt::UTC));
    } else {
        QCOMPARE(parsed.time(), QTime(2, 30));
    }
    QCOMPARE(parsed.date(), QDate(2024, 3, 10));
}

void DateTimeTextTest::writesIso8601()
{
    // One-digit parts and 7 ms show the padding: hours to two digits, milliseconds to three.
    const QDateTime utc(QDate(2024, 5, 1), QTime(9, 5, 3, 7), Qt::UTC);
    QCOMPARE(iso8601String(utc), u"2024-05-01T09:05:03.007Z"_s);
    QCOMPARE(dateTimeText(utc), u"2024-05-01 09:05:03.007Z"_s);
    const QDateTime local(QDate(2024, 5, 1), QTime(9, 5, 3, 7));
    // A local value is written without a zone mark, which is what makes the reader take it as
    // local again.
    QCOMPARE(iso8601String(local), u"2024-05-01T09:05:03.007"_s);
    QCOMPARE(dateTimeText(local), u"2024-05-01 09:05:03.007"_s);
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    QCOMPARE(iso8601String(first), u"0001-01-01T00:00:00.000Z"_s);
    // The first and last instants are included because the writer's four-digit year must stay
    // within what the reader accepts.
    for (const QDateTime &value : {utc, local, first, last}) {
        const QDateTime back = parseIso8601(iso8601String(value));
        QCOMPARE(back, value);
        QCOMPARE(back.timeSpec(), value.timeSpec());
    }
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::DateTimeTextTest)
#include "tst_date_time_text.moc"
