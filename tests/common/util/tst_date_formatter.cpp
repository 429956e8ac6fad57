/*
 * Checks the formatter that turns a date-time into text by a pattern. Runs of y and the pairs MM,
 * dd, HH, mm and ss are replaced, while other characters, quotes included, are copied, so the
 * patterns do not follow the rules of QDateTime::toString. The value's own date and time fields
 * are used without converting between zones, and a missing value gives empty text.
 */
#include <optional>

#include <QTest>

#include "common/util/date_formatter.h"

using namespace Qt::StringLiterals;

namespace hv {

class DateFormatterTest final : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void displayForm();
    void nullGivesEmptyText();
};

void DateFormatterTest::formats_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // Month, day, hour, minute and second are all single digits, so a lost leading zero would
    // show.
    const QDateTime morning(QDate(2025, 3, 9), QTime(7, 5, 3));
    QTest::newRow("default pattern") << QDate(2024, 5, 1).startOfDay() << u"yyyy-MM-dd"_s << u"2024-05-01"_s;
    QTest::newRow("file time stamp") << morning << u"yyyyMMddHHmmss"_s << u"20250309070503"_s;
    // A run of y gives a minimum width and never shortens the year: yy still prints 2025, six
    // letters pad it to 002025, and a five-digit year stays whole under yyyy.
    QTest::newRow("yy is never cut") << morning << u"yy/MM"_s << u"2025/03"_s;
    QTest::newRow("long y run pads") << morning << u"yyyyyy"_s << u"002025"_s;
    QTest::newRow("five-digit year") << QDateTime(QDate(12345, 1, 2), QTime(0, 0)) << u"yyyy-MM-dd"_s
                                     << u"12345-01-02"_s;
    // Single d, M and H and the run EEE are not replaced, but the pair mm is, so only the year and
    // the minute 05 change.
    QTest::newRow("other letters copied") << morning << u"d.M.yyyy EEE 'at' H:mm"_s << u"d.M.2025 EEE 'at' H:05"_s;
    // The first two letters are taken as the month, 03, and the third is left over and copied.
    QTest::newRow("MMM is a month and an M") << morning << u"MMM"_s << u"03M"_s;
    QTest::newRow("UTC in its own fields")
        << QDateTime(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC) << u"yyyy-MM-dd HH:mm"_s << u"2024-04-30 23:30"_s;
}

void DateFormatterTest::formats()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(DateFormatter::dateStringFromDateTime(value, format), expected);
}

void DateFormatterTest::displayForm()
{
    // The view form uses slashes; the general form uses hyphens when no pattern is given.
    QCOMPARE(DateFormatter::dateStringForViewFromDateTime(QDate(2024, 5, 1).startOfDay()), u"2024/05/01"_s);
    QCOMPARE(DateFormatter::dateStringFromDateTime(QDate(2024, 5, 1).startOfDay()), u"2024-05-01"_s);
    // Already 1 May in Tokyo, still 30 April in UTC.
    QCOMPARE(DateFormatter::dateStringForViewFromDateTime(QDateTime(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC)),
             u"2024/04/30"_s);
}

void DateFormatterTest::nullGivesEmptyText()
{
    QCOMPARE(DateFormatter::dateStringFromDateTime(std::nullopt), QString());
    // A pattern makes no difference when there is no value: no placeholder or separator is
    // written.
    QCOMPARE(DateFormatter::dateStringFromDateTime(std::nullopt, u"yyyyMMddHHmmss"), QString());
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::DateFormatterTest)
#include "tst_date_formatter.moc"
