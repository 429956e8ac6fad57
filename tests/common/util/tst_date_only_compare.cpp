/*
 * Checks that two date-times count as the same day when their year, month and day match as each
 * shows them in its own zone, without converting either to the other's.
 */
#include <QTest>

#include "common/extension/date_only_compare.h"

namespace hv {

class DateOnlyCompareTest final : public QObject
{
    Q_OBJECT

private slots:
    void sameDate_data();
    void sameDate();
};

void DateOnlyCompareTest::sameDate_data()
{
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<bool>("same");

    const QDate day(2024, 5, 1);
    QTest::newRow("local start and end of day") << day.startOfDay() << QDateTime(day, QTime(23, 59)) << true;
    QTest::newRow("local next day") << QDateTime(day, QTime(23, 59)) << day.addDays(1).startOfDay() << false;
    // In a zone ahead of UTC these can be less than a day apart or even share a local date; the
    // differing date fields decide.
    QTest::newRow("UTC 30 April against local 1 May")
        << QDateTime(QDate(2024, 4, 30), QTime(23, 30), Qt::UTC) << day.startOfDay() << false;
    QTest::newRow("each in its own zone")
        << QDateTime(day, QTime(10, 0), Qt::UTC) << QDateTime(day, QTime(12, 0)) << true;
    QTest::newRow("same month, other year") << day.startOfDay() << QDate(2023, 5, 1).startOfDay() << false;
}

void DateOnlyCompareTest::sameDate()
{
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(bool, same);
    QCOMPARE(DateOnlyCompare::isSameDate(a, b), same);
    // The arguments are swapped to show that neither side's zone is preferred.
    QCOMPARE(DateOnlyCompare::isSameDate(b, a), same);
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::DateOnlyCompareTest)
#include "tst_date_only_compare.moc"
