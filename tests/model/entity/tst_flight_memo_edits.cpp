// The crew's edits of a flight memo as a log, made again on another state of the memo: entries by what they
// are and how many equal ones the memo held, others' entries kept, nothing made twice, the limit, the departure
// entry of a memo the server never had, the remark.
#include <QTest>

#include "model/entity/flight_memo_edits.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::Destination;
using hv::FlightMemoEdit;

namespace {

Destination entryNamed(const QString &name)
{
    const double offset = name.at(0).unicode() - u'A';
    return {.rendezvousPointName = name, .latitude = 35 + offset / 100, .longitude = 139};
}

// Entries written as "D,A,B,A": each letter a point of its own, equal letters equal entries. A memo with an id is
// one the server holds.
ApiFlightMemo memoOf(const QString &entries, std::optional<qint64> id = 7)
{
    QList<Destination> list;
    for (const QString &name : entries.split(u',', Qt::SkipEmptyParts)) {
        list.append(entryNamed(name));
    }
    return {.flightMemoId = id, .remarks = u"昼"_s, .destinations = hv::ConstList<Destination>(list)};
}

QString entriesOf(const ApiFlightMemo &memo)
{
    QStringList names;
    for (const Destination &entry : memo.destinations) {
        names << entry.rendezvousPointName;
    }
    return names.join(u',');
}

// The edits of a script made one after the other on `memo`, as the notifier makes them on the memo it shows:
// "+X" appends X, "1=X" puts X over the entry at 1, "-1" removes the entry at 1, "r:text" sets the remark.
QList<FlightMemoEdit> editsOf(ApiFlightMemo memo, const QString &script)
{
    QList<FlightMemoEdit> edits;
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        FlightMemoEdit edit;
        if (step.startsWith(u'+')) {
            edit = FlightMemoEdit::added(memo, memo.destinations.size(), entryNamed(step.mid(1)));
        } else if (step.startsWith(u'-')) {
            edit = FlightMemoEdit::removedAt(memo, step.mid(1).toInt());
        } else if (step.startsWith(u"r:")) {
            edit = FlightMemoEdit::remarked(step.mid(2));
        } else {
            const QStringList parts = step.split(u'=');
            edit = FlightMemoEdit::added(memo, parts.at(0).toInt(), entryNamed(parts.at(1)));
        }
        edits.append(edit);
        memo = hv::replayFlightMemoEdits(memo, {edit}, std::nullopt, 25).memo;
    }
    return edits;
}

} // namespace

class TestFlightMemoEdits final : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("madeOn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("serverHasIt");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("made");
        QTest::addColumn<int>("dropped");

        QTest::newRow("an addition after the entry it followed, another's kept")
            << "D,A"
            << "+B"
            << "D,A,X" << true << 25 << "D,A,B,X" << 0;
        QTest::newRow("an addition whose neighbours are all gone goes last") << "D,A,B"
                                                                             << "+C"
                                                                             << "X,Y" << true << 25 << "X,Y,C" << 0;
        QTest::newRow("a removal on a stale copy removes only that entry")
            << "D,A,B"
            << "-1"
            << "D,A,B,X,Y" << true << 25 << "D,B,X,Y" << 0;
        QTest::newRow("a removal of an entry already gone") << "D,A,B"
                                                            << "-1"
                                                            << "D,B" << true << 25 << "D,B" << 0;
        QTest::newRow("a replacement keeps its place") << "D,A,B"
                                                       << "1=C"
                                                       << "D,A,B,X" << true << 25 << "D,C,B,X" << 0;
        QTest::newRow("a replacement whose replaced entry is gone elsewhere") << "D,A,B"
                                                                              << "1=C"
                                                                              << "D,B" << true << 25 << "D,C,B" << 0;
        QTest::newRow("two entries swapped by two replacements") << "D,A,B"
                                                                 << "1=B 2=A"
                                                                 << "D,A,B,X" << true << 25 << "D,B,A,X" << 0;
        QTest::newRow("the first of two equal entries removed") << "D,A,B,A"
                                                                << "-1"
                                                                << "D,A,B,A" << true << 25 << "D,B,A" << 0;
        QTest::newRow("the base added again as the return entry") << "D,A"
                                                                  << "+D"
                                                                  << "D,A" << true << 25 << "D,A,D" << 0;
        QTest::newRow("an addition the server already holds, then removed (a lost reply)")
            << "D"
            << "+A -1"
            << "D,A" << true << 25 << "D" << 0;
        QTest::newRow("an addition that finds the memo full is dropped") << "D,A"
                                                                         << "+B +C"
                                                                         << "D,A,X" << true << 4 << "D,A,B,X" << 1;
        QTest::newRow("a memo the server does not hold starts at the departure entry")
            << "D,A"
            << "+B"
            << "" << false << 25 << "D,B" << 0;
        QTest::newRow("no second departure entry when the crew's first is the departure")
            << ""
            << "+D +A"
            << "" << false << 25 << "D,A" << 0;
        QTest::newRow("no departure entry put before a memo the server holds") << "D,A"
                                                                               << "+B"
                                                                               << "" << true << 25 << "B" << 0;
    }
    void replay()
    {
        QFETCH(QString, madeOn);
        QFETCH(QString, script);
        QFETCH(QString, onto);
        QFETCH(bool, serverHasIt);
        QFETCH(int, limit);
        QFETCH(QString, made);
        QFETCH(int, dropped);
        const QList<FlightMemoEdit> edits = editsOf(memoOf(madeOn), script);
        const ApiFlightMemo start = memoOf(onto, serverHasIt ? std::optional<qint64>(9) : std::nullopt);
        const hv::FlightMemoReplay result = hv::replayFlightMemoEdits(start, edits, entryNamed(u"D"_s), limit);
        QCOMPARE(entriesOf(result.memo), made);
        QCOMPARE(result.dropped, dropped);
        QCOMPARE(result.memo.flightMemoId, start.flightMemoId);
        // Made again on what it gave (a write the server applied but whose reply was lost), it changes nothing.
        QCOMPARE(entriesOf(hv::replayFlightMemoEdits(result.memo, edits, entryNamed(u"D"_s), limit).memo), made);
    }

    // The crew's last remark, when they set one; else the server's.
    void remark()
    {
        const QList<FlightMemoEdit> edits = editsOf(memoOf(u"D"_s), u"r:朝 +A r:夕"_s);
        QCOMPARE(hv::replayFlightMemoEdits(memoOf(u"D,X"_s), edits, std::nullopt, 25).memo.remarks, u"夕"_s);
        const QList<FlightMemoEdit> entriesOnly = editsOf(memoOf(u"D"_s), u"+A"_s);
        QCOMPARE(hv::replayFlightMemoEdits(memoOf(u"D,X"_s), entriesOnly, std::nullopt, 25).memo.remarks, u"昼"_s);
    }
};

QTEST_MAIN(TestFlightMemoEdits)
#include "tst_flight_memo_edits.moc"
