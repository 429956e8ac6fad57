// The crew's edits of a flight memo applied to another state of it: entries by identity (value and position
// among equals), others' entries kept, the limit, the remark.
#include <QTest>

#include "model/entity/flight_memo_edits.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::Destination;

namespace {

// Entries written as "A,B,A": each letter a point of its own, equal letters equal entries.
ApiFlightMemo memoOf(const QString &entries, const QString &remarks = {}, std::optional<qint64> id = {})
{
    QList<Destination> list;
    for (const QString &name : entries.split(u',', Qt::SkipEmptyParts)) {
        const double offset = name.at(0).unicode() - u'A';
        list.append({.rendezvousPointName = name, .latitude = 35 + offset / 100, .longitude = 139});
    }
    return {.flightMemoId = id, .remarks = remarks, .destinations = hv::ConstList<Destination>(list)};
}

QString entriesOf(const ApiFlightMemo &memo)
{
    QStringList names;
    for (const Destination &entry : memo.destinations) {
        names << entry.rendezvousPointName;
    }
    return names.join(u',');
}

} // namespace

class TestFlightMemoEdits final : public QObject
{
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<int>("dropped");

        QTest::newRow("no edits take the server's memo") << "D,A"
                                                         << "D,A"
                                                         << "D,X,A" << 25 << "D,X,A" << 0;
        QTest::newRow("an addition after another's") << "D,A"
                                                     << "D,A,B"
                                                     << "D,A,X" << 25 << "D,A,X,B" << 0;
        QTest::newRow("a removal on a stale copy removes only that entry") << "D,A,B"
                                                                           << "D,B"
                                                                           << "D,A,B,X,Y" << 25 << "D,B,X,Y" << 0;
        QTest::newRow("a removal of an entry already gone") << "D,A,B"
                                                            << "D,B"
                                                            << "D,B" << 25 << "D,B" << 0;
        QTest::newRow("an untouched entry removed elsewhere stays gone") << "D,A,B"
                                                                         << "D,A,B,C"
                                                                         << "D,B" << 25 << "D,B,C" << 0;
        QTest::newRow("a replacement keeps its place") << "D,A,B"
                                                       << "D,C,B"
                                                       << "D,A,B,X" << 25 << "D,C,B,X" << 0;
        QTest::newRow("a replacement whose replaced entry is gone elsewhere") << "D,A,B"
                                                                              << "D,C,B"
                                                                              << "D,B" << 25 << "D,C,B" << 0;
        QTest::newRow("a move") << "D,A,B,C"
                                << "D,C,A,B"
                                << "D,A,X,B,C" << 25 << "D,C,X,A,B" << 0;
        QTest::newRow("two new memos share their departure entry") << ""
                                                                   << "D,A"
                                                                   << "D,X" << 25 << "D,X,A" << 0;
        QTest::newRow("a new memo onto none") << ""
                                              << "D,A"
                                              << "" << 25 << "D,A" << 0;
        QTest::newRow("equal entries by their position among equals") << "D,A,A"
                                                                      << "D,A"
                                                                      << "D,A,A,X" << 25 << "D,A,X" << 0;
        QTest::newRow("a second equal entry is an addition") << "D,A"
                                                             << "D,A,A"
                                                             << "D,A" << 25 << "D,A,A" << 0;
        QTest::newRow("additions beyond the limit are dropped, the last first") << "D,A"
                                                                                << "D,A,B,C"
                                                                                << "D,A,X" << 4 << "D,A,X,B" << 1;
        QTest::newRow("the memo deleted elsewhere: only the crew's additions") << "D,A"
                                                                               << "D,A,B"
                                                                               << "" << 25 << "B" << 0;
    }
    void entries()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, onto);
        QFETCH(int, limit);
        QFETCH(QString, merged);
        QFETCH(int, dropped);
        const hv::FlightMemoMerge result = hv::applyFlightMemoEdits(memoOf(from), memoOf(to), memoOf(onto), limit);
        QCOMPARE(entriesOf(result.memo), merged);
        QCOMPARE(result.dropped, dropped);
    }

    // The remark is the crew's when they changed it, else the server's; the id is the server's.
    void remarkAndId()
    {
        const ApiFlightMemo from = memoOf(u"D"_s, u"朝"_s, 7);
        const ApiFlightMemo onto = memoOf(u"D,X"_s, u"昼"_s, 9);
        hv::FlightMemoMerge kept = hv::applyFlightMemoEdits(from, memoOf(u"D,A"_s, u"朝"_s), onto, 25);
        QCOMPARE(kept.memo.remarks, u"昼"_s);
        QCOMPARE(kept.memo.flightMemoId, std::optional<qint64>(9));
        hv::FlightMemoMerge changed = hv::applyFlightMemoEdits(from, memoOf(u"D"_s, u"夕"_s), onto, 25);
        QCOMPARE(changed.memo.remarks, u"夕"_s);
        QCOMPARE(entriesOf(changed.memo), u"D,X"_s);
    }
};

QTEST_MAIN(TestFlightMemoEdits)
#include "tst_flight_memo_edits.moc"
