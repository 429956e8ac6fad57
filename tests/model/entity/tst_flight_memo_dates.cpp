/*
 * Checks the dates of flight memos and rendezvous points in a local zone that differs from UTC.
 * UtcConverter is tested in both directions on calendar dates, then a fake clock fixes the current
 * moment for creating today's memo and for separating it from the history. The rendezvous point's
 * registration time follows another rule and keeps the zone in which it was written. Expected
 * values are built in local time by small helpers, so the same tests hold for different TZ
 * settings.
 */
#include <QJsonDocument>
#include <QTest>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/rendezvous_point.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using namespace hv;

namespace {

QDateTime local(int year, int month, int day, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(year, month, day), time, Qt::LocalTime);
}

// startOfDay gives the first moment of the day that exists in the zone, which need not be 00:00
// where a clock change skips midnight.
FlightMemo memo(qint64 id, QDate day)
{
    return FlightMemo{.flightMemoId = id, .takeoffDate = day.startOfDay(Qt::LocalTime)};
}

QList<qint64> ids(const QList<FlightMemo> &memos)
{
    QList<qint64> result;
    for (const FlightMemo &m : memos) {
        result.append(m.flightMemoId);
    }
    return result;
}

} // namespace

// Dates of memos and points in the machine's zone; runs once per TZ entry.
class FlightMemoDatesTest final : public QObject
{
    Q_OBJECT

private slots:
    // The zone needs an offset other than zero on 15 January 2024. London would be refused as well
    // as UTC, since it has no offset in winter.
    void initTestCase()
    {
        // An unknown zone runs silently as UTC, and then both entries would test the same thing.
        QVERIFY2(local(2024, 1, 15).offsetFromUtc() != 0, qgetenv("TZ").constData());
    }

    void utcConverterReadsTheCalendarDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");

        QTest::newRow("server form") << u"2024-05-01 00:00:00.000Z"_s << QDate(2024, 5, 1);
        QTest::newRow("T and Z") << u"2024-05-01T00:00:00Z"_s << QDate(2024, 5, 1);
        QTest::newRow("date only") << u"2024-05-01"_s << QDate(2024, 5, 1);
        // Midnight at +09:00 is 15:00 UTC on 30 April. In the next row, 23:30 at -08:00 is 07:30
        // UTC on 1 May.
        QTest::newRow("+09:00 is the UTC day before") << u"2024-05-01T00:00:00+09:00"_s << QDate(2024, 4, 30);
        QTest::newRow("-08:00 is the UTC day after") << u"2024-04-30T23:30:00-08:00"_s << QDate(2024, 5, 1);
    }

    void utcConverterReadsTheCalendarDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const QDateTime read = UtcConverter::fromJson(text);
        // Comparing two QDateTime values compares moments, so the time spec needs a check of its
        // own.
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
        QCOMPARE(read, local(date.year(), date.month(), date.day()));
    }

    void utcConverterRoundTrip()
    {
        // Writing keeps the local calendar date and drops the time. Converting the moment itself
        // would shift the day: 23:00 on 1 May in Los Angeles is 06:00 UTC on 2 May.
        const QJsonValue written = UtcConverter::toJson(local(2024, 5, 1, QTime(23, 0)));
        QCOMPARE(written.toString(), u"2024-05-01 00:00:00.000Z"_s);
        const QDateTime read = UtcConverter::fromJson(written);
        QCOMPARE(read, local(2024, 5, 1));
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
    }

    void todayIsMidnightOfTheSameDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("ordinary day") << QDate(2024, 5, 1);
        // This day has 23 hours in Los Angeles and the one below has 25, so midnight cannot be
        // found by counting back a fixed 24 hours.
        QTest::newRow("spring forward in Los Angeles") << QDate(2024, 3, 10);
        QTest::newRow("fall back in Los Angeles") << QDate(2024, 11, 3);
    }

    void todayIsMidnightOfTheSameDay()
    {
        QFETCH(QDate, day);
        // The clock stands at the last millisecond of the day, where a slip in the zone or the
        // date would show as the next day.
        const test::FakeClock clock(QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime));
        const ApiFlightMemo memo = ApiFlightMemo::today(MemoLocation{.locationId = 3}, clock);
        QCOMPARE(memo.takeoffDate.date(), day);
        QCOMPARE(memo.takeoffDate.time(), QTime(0, 0));
        QCOMPARE(memo.takeoffDate.timeSpec(), Qt::LocalTime);
        QCOMPARE(memo.flightMemoId, std::nullopt);
        QCOMPARE(memo.location, MemoLocation{.locationId = 3});
    }

    void todaysMemoAndHistory()
    {
        const QDate today(2024, 5, 1);
        const ApiFlightMemos memos{
            .flightMemos = {memo(1, today), memo(2, today.addDays(-1)), memo(3, today), memo(4, today.addDays(1))}};
        const test::FakeClock clock(QDateTime(today, QTime(0, 0, 0, 1), Qt::LocalTime));

        // Memos 1 and 3 both belong to today. The first becomes the current one, and the history
        // leaves out both, so memo 3 appears in neither result.
        const std::optional<FlightMemo> current = memos.currentFlightMemo(clock);
        QVERIFY(current);
        QCOMPARE(current->flightMemoId, 1);
        // Tomorrow's memo counts as history here, because the list excludes just today's date and
        // keeps the order of the rest.
        QCOMPARE(ids(memos.flightMemoWithoutToday(clock)), QList<qint64>({2, 4}));

        // Each call reads the clock anew: a day later yesterday's memo is gone, today's are history.
        const test::FakeClock nextDay(QDateTime(today.addDays(1), QTime(0, 0, 0, 1), Qt::LocalTime));
        QCOMPARE(memos.currentFlightMemo(nextDay)->flightMemoId, 4);
        QCOMPARE(ids(memos.flightMemoWithoutToday(nextDay)), QList<qint64>({1, 2, 3}));

        const ApiFlightMemos none;
        QVERIFY(!none.currentFlightMemo(clock));
        QVERIFY(none.flightMemoWithoutToday(clock).isEmpty());
    }

    void registeredAtKeepsItsZone()
    {
        // Reads just the registration time; the other fields are absent from the JSON.
        const auto read = [](const char *json) {
            return fromJson<RendezvousPoint>(QJsonDocument::fromJson(json).object()).registeredAt;
        };
        // A bare date means local midnight, while a text ending in Z stays in UTC and keeps its
        // time, unlike the dates that UtcConverter reads.
        const std::optional<QDateTime> dateOnly = read(R"({"registeredAt": "2024-04-01"})");
        QVERIFY(dateOnly);
        QCOMPARE(*dateOnly, local(2024, 4, 1));
        QCOMPARE(dateOnly->timeSpec(), Qt::LocalTime);

        const std::optional<QDateTime> utc = read(R"({"registeredAt": "2024-04-01T09:00:00Z"})");
        QVERIFY(utc);
        QCOMPARE(utc->timeSpec(), Qt::UTC);
        QCOMPARE(*utc, QDateTime(QDate(2024, 4, 1), QTime(9, 0), Qt::UTC));

        QCOMPARE(read(R"({"registeredAt": null})"), std::nullopt);
        // Null reads as no value, but a text that is not a date is an error.
        QVERIFY_THROWS_EXCEPTION(std::exception, read(R"({"registeredAt": "1 April"})"));
    }

    // Month and day are padded to two digits.
    void takeoffDateString() { QCOMPARE(memo(1, QDate(2024, 5, 1)).takeoffDateString(), u"2024/05/01"_s); }
};

QTEST_GUILESS_MAIN(FlightMemoDatesTest)
#include "tst_flight_memo_dates.moc"
