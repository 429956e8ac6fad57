// The crew's edits of a flight memo as a log, made again on another state of the memo: entries by what they
// are, counted in copies of the server's memo, others' entries kept, nothing made twice, the limit, the departure
// entry of a memo the server never had, the remark; and the laws of the replay with equal entries.
#include <limits>
#include <random>

#include <QTest>

#include "model/entity/flight_memo_edits.h"

using namespace Qt::StringLiterals;
using hv::ApiFlightMemo;
using hv::Destination;
using hv::FlightMemoEdit;

namespace {

// The first letter sets the latitude in steps of a hundredth of a degree: A gives 35.00 and D
// gives 35.03. Equal names thus give equal entries. The name must not be empty, because its first
// character is read.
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
    // Skipping empty parts makes an empty text a memo without entries, and keeps entryNamed from
    // receiving an empty name.
    for (const QString &name : entries.split(u',', Qt::SkipEmptyParts)) {
        list.append(entryNamed(name));
    }
    // The remark is the same fixed text in each memo built here, which lets remark() recognise a
    // remark that came from the memo and not from the crew.
    return {.flightMemoId = id, .remarks = u"昼"_s, .destinations = hv::ConstList<Destination>(list)};
}

// The reverse of memoOf. Results are compared as text such as "D,A,B", so both the order and the
// number of copies count.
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
            // An addition at the index just past the last entry appends. The same function with an
            // index inside the list, as in the last branch, makes a replacement.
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
        // The edit is applied before the next step is read, so a later index refers to the memo as
        // the earlier steps left it. From D, the script "+A -1" first gives D,A and then removes
        // that A. No departure entry is passed and the limit is the largest int, so the memo
        // changes by the script alone.
        memo = hv::replayFlightMemoEdits(memo, {edit}, std::nullopt, std::numeric_limits<int>::max()).memo;
    }
    return edits;
}

} // namespace

// The tables cover chosen cases, and a random test covers the general laws. In the tables a log is
// made on one memo, replayed on another, and then replayed again to show that a repeated write
// does no harm. Entries are single letters, with D serving as the departure entry.
class TestFlightMemoEdits final : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        // The log is the script made on madeOn, and it is then replayed on the memo in onto.
        // Without serverHasIt, that memo has no id. The last two columns hold the entries expected
        // afterwards and the number of edits that found no room.
        QTest::addColumn<QString>("madeOn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("serverHasIt");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("made");
        QTest::addColumn<int>("dropped");

        // B was added behind A, so it goes behind A here too, and X moves back by one place.
        QTest::newRow("an addition after the entry it followed, another's kept")
            << "D,A"
            << "+B"
            << "D,A,X" << true << 25 << "D,A,B,X" << 0;
        // D, A and B are all missing from the new memo, so nothing is left to place C by.
        QTest::newRow("an addition whose neighbours are all gone goes last") << "D,A,B"
                                                                             << "+C"
                                                                             << "X,Y" << true << 25 << "X,Y,C" << 0;
        QTest::newRow("a removal on a stale copy removes only that entry")
            << "D,A,B"
            << "-1"
            << "D,A,B,X,Y" << true << 25 << "D,B,X,Y" << 0;
        // Index 1 now holds B, not A. Removing by position would take the wrong entry.
        QTest::newRow("a removal of an entry already gone") << "D,A,B"
                                                            << "-1"
                                                            << "D,B" << true << 25 << "D,B" << 0;
        QTest::newRow("a replacement keeps its place") << "D,A,B"
                                                       << "1=C"
                                                       << "D,A,B,X" << true << 25 << "D,C,B,X" << 0;
        // A is already gone, yet C still comes in between D and B, where A used to stand. The
        // replacement then acts as an addition.
        QTest::newRow("a replacement whose replaced entry is gone elsewhere") << "D,A,B"
                                                                              << "1=C"
                                                                              << "D,B" << true << 25 << "D,C,B" << 0;
        // The first step gives D,B,B and the second D,B,A. For a moment there are two copies of B,
        // so the second step has to hit the right one.
        QTest::newRow("two entries swapped by two replacements") << "D,A,B"
                                                                 << "1=B 2=A"
                                                                 << "D,A,B,X" << true << 25 << "D,B,A,X" << 0;
        // The A in front goes, which gives D,B,A. Taking the last copy would give D,A,B.
        QTest::newRow("the first of two equal entries removed") << "D,A,B,A"
                                                                << "-1"
                                                                << "D,A,B,A" << true << 25 << "D,B,A" << 0;
        // D already stands at the start, but the crew wanted a second one for the return, so an
        // equal entry does not count as the addition already made.
        QTest::newRow("the base added again as the return entry") << "D,A"
                                                                  << "+D"
                                                                  << "D,A" << true << 25 << "D,A,D" << 0;
        // The crew's own A came and went, so nothing is left to do. The A on the server belongs to
        // someone else and has to stay.
        QTest::newRow("an addition then removed, on a memo holding an equal entry of another's")
            << "D"
            << "+A -1"
            << "D,A" << true << 25 << "D,A" << 0;
        // The memo holds three entries with a limit of four. B takes the last place, and C is
        // counted as dropped.
        QTest::newRow("an addition that finds the memo full is dropped") << "D,A"
                                                                         << "+B +C"
                                                                         << "D,A,X" << true << 4 << "D,A,B,X" << 1;
        // Without an id and without entries, the memo first receives D as its departure, and B
        // follows.
        QTest::newRow("a memo the server does not hold starts at the departure entry")
            << "D,A"
            << "+B"
            << "" << false << 25 << "D,B" << 0;
        QTest::newRow("no second departure entry when the crew's first is the departure")
            << ""
            << "+D +A"
            << "" << false << 25 << "D,A" << 0;
        // The same empty list, but with an id: someone may have emptied the memo on the server, so
        // D is not put back.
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
        // The log is made on a memo with id 7 and replayed on one with id 9 or none, so the id
        // check below shows that the result keeps the id of the memo it was replayed on.
        const ApiFlightMemo start = memoOf(onto, serverHasIt ? std::optional<qint64>(9) : std::nullopt);
        const hv::FlightMemoReplay result = hv::replayFlightMemoEdits(start, edits, entryNamed(u"D"_s), limit);
        QCOMPARE(entriesOf(result.memo), made);
        QCOMPARE(result.dropped, dropped);
        QCOMPARE(result.memo.flightMemoId, start.flightMemoId);
        // Made again on what it gave (a write the server applied but whose reply was lost), it changes nothing.
        QCOMPARE(entriesOf(hv::replayFlightMemoEdits(result.memo, result.edits, entryNamed(u"D"_s), limit).memo), made);
    }

    // With equal entries: a change counts copies of the memo it is made on, and its numbers, once fixed, make it
    // once on whatever it meets later (a write applied whose reply was lost, another computer's change).
    void equalEntries_data()
    {
        QTest::addColumn<QString>("madeOn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("made");
        // Where the fixed edits are made again: the server's memo after the write, changed or not by others.
        QTest::addColumn<QString>("later");
        // Expected after the second replay, which receives the edits returned by the first one and
        // not the original log.
        QTest::addColumn<QString>("madeLater");

        // One of the two copies of A goes. The remaining A in the later memo is the copy that was
        // left on purpose, and a repeated removal must not take it.
        QTest::newRow("a removal takes one copy, once") << "A,C"
                                                        << "-0"
                                                        << "A,C,B,A" << 25 << "C,B,A"
                                                        << "C,B,A"
                                                        << "C,B,A";
        // The log was made where one C existed, so the crew saw two. The server has none now, and
        // the addition brings one copy, not enough to restore two.
        QTest::newRow("an addition the server lost a copy of meanwhile is one copy more") << "D,C"
                                                                                          << "+C"
                                                                                          << "D" << 25 << "D,C"
                                                                                          << "D,C"
                                                                                          << "D,C";
        // The opposite case: the server has gained a C of its own, and the crew's C still counts
        // as one more.
        QTest::newRow("an addition with another's equal entry on the server is one copy more") << "D"
                                                                                               << "+C"
                                                                                               << "D,C" << 25 << "D,C,C"
                                                                                               << "D,C,C"
                                                                                               << "D,C,C";
        QTest::newRow("the entry not found as the write left it: made anew, as nobody can know the write landed")
            << "D"
            << "+C"
            << "D" << 25 << "D,C"
            << "D"
            << "D,C";
        // After the first replay one A is left. Finding D,A later means that the removal has
        // already happened, so the second A stays.
        QTest::newRow("a lost removal, then the write is found applied") << "D,A,A"
                                                                         << "-1"
                                                                         << "D,A,A" << 25 << "D,A"
                                                                         << "D,A"
                                                                         << "D,A";
        // The second D is added once. Meeting D,A,D later, the log recognises it as done instead
        // of adding a third D.
        QTest::newRow("the base added again as the return entry, twice") << "D,A"
                                                                         << "+D"
                                                                         << "D,A" << 25 << "D,A,D"
                                                                         << "D,A,D"
                                                                         << "D,A,D";
        // The crew began with D as the departure, and the other computer's memo has it already, so
        // no second D appears. A goes behind D and before X.
        QTest::newRow("the crew's departure on a memo another computer started") << ""
                                                                                 << "+D +A"
                                                                                 << "D,X" << 25 << "D,A,X"
                                                                                 << "D,A,X"
                                                                                 << "D,A,X";
        // A is already gone, so C would need a fourth place where the limit is three. The
        // replacement is given up, and B and X stay untouched.
        QTest::newRow("a replacement whose entry finds the memo full takes nothing out") << "D,A,B"
                                                                                         << "1=C"
                                                                                         << "D,B,X" << 3 << "D,B,X"
                                                                                         << "D,B,X"
                                                                                         << "D,B,X";
        // Two replacements that swap entries leave the count at four, so a full memo is no
        // obstacle to a move.
        QTest::newRow("a move on a full memo keeps both entries") << "D,A,B"
                                                                  << "1=B 2=A"
                                                                  << "D,A,B,X" << 4 << "D,B,A,X"
                                                                  << "D,B,A,X"
                                                                  << "D,B,A,X";
        // The script swaps A and Y, giving D,Y,B,A. The server has no Y and no room for it, so
        // carrying out half of the swap could lose A. The memo has to stay as it is.
        QTest::newRow("a move over an entry the full server never took keeps both entries")
            << "D,A,B,Y"
            << "1=Y 3=A"
            << "D,A,B,X" << 4 << "D,A,B,X"
            << "D,A,B,X"
            << "D,A,B,X";
        // On the crew's memo the steps give D,X,B,Y, then D,X,B,B, then D,X,Y,B. Y finds no room
        // on the server, and B must not be lost in the attempt to move it behind Y.
        QTest::newRow("a move whose first half found the memo full keeps both entries") << "D,X,B"
                                                                                        << "+Y 3=B 2=Y"
                                                                                        << "D,X,B" << 3 << "D,X,B"
                                                                                        << "D,X,B"
                                                                                        << "D,X,B";
    }
    void equalEntries()
    {
        QFETCH(QString, madeOn);
        QFETCH(QString, script);
        QFETCH(QString, onto);
        QFETCH(int, limit);
        QFETCH(QString, made);
        QFETCH(QString, later);
        QFETCH(QString, madeLater);
        // Both replays start from memos with an id, so no departure entry is put in front by the
        // replay itself, although D is passed.
        const hv::FlightMemoReplay first =
            hv::replayFlightMemoEdits(memoOf(onto), editsOf(memoOf(madeOn), script), entryNamed(u"D"_s), limit);
        QCOMPARE(entriesOf(first.memo), made);
        // As a save makes them on what a later pull found.
        const hv::FlightMemoReplay again = hv::replayFlightMemoEdits(
            memoOf(later), hv::flightMemoEditsOnto(memoOf(later), first.edits), entryNamed(u"D"_s), limit);
        QCOMPARE(entriesOf(again.memo), madeLater);
    }

    // The laws over random memos with equal entries: made again on what it gave, a log changes nothing; an
    // addition puts in at most one entry, a removal takes out at most one, a replacement never lowers the number
    // of entries and never passes the limit.
    void lawsOverRandomLogs()
    {
        // The fixed seed repeats the same sequence on each run, so a failure can be reproduced
        // with the same standard library.
        std::mt19937_64 random(20261218);
        // Gives a number from 0 to bound - 1. A bound of zero is raised to one, because the
        // distribution needs a range that is not reversed.
        const auto pick = [&random](qsizetype bound) {
            return std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(bound, 1) - 1)(random);
        };
        // Four letters for up to six entries make equal entries frequent, and these are the
        // difficult cases.
        const QStringList letters{u"D"_s, u"A"_s, u"B"_s, u"C"_s};
        const auto randomEntries = [&] {
            QStringList names;
            for (qsizetype i = pick(7); i > 0; --i) {
                names << letters.at(pick(letters.size()));
            }
            return names.join(u',');
        };
        for (int round = 0; round < 5000; ++round) {
            // The crew's log, each edit made on the memo as the ones before it left it.
            const QString madeOn = randomEntries();
            // Follows the memo through the script, so that each index drawn below points at an
            // entry that exists at that step.
            ApiFlightMemo shown = memoOf(madeOn);
            QStringList script;
            for (qsizetype i = 1 + pick(5); i > 0; --i) {
                const qsizetype size = shown.destinations.size();
                const QString letter = letters.at(pick(letters.size()));
                // An empty memo has nothing to remove or replace, so just an addition is possible.
                const qsizetype kind = size == 0 ? 0 : pick(3);
                script << (kind == 0   ? u"+"_s + letter
                           : kind == 1 ? u"-%1"_s.arg(pick(size))
                                       : u"%1=%2"_s.arg(pick(size)).arg(letter));
                // Applies the newest step alone, since shown already contains the earlier ones.
                shown = hv::replayFlightMemoEdits(shown, editsOf(shown, script.constLast()), std::nullopt,
                                                  std::numeric_limits<int>::max())
                            .memo;
            }
            // The script is run again from the start, which gives the complete log with each edit
            // made on the memo as it stood at that step.
            const QList<FlightMemoEdit> edits = editsOf(memoOf(madeOn), script.join(u' '));
            const ApiFlightMemo onto = memoOf(randomEntries(), pick(2) == 0 ? std::optional<qint64>(9) : std::nullopt);
            // The limit is at least the starting size, since the check against the limit would
            // otherwise fail before any edit. With six entries to start from it is 6, and with
            // none it lies between 3 and 6.
            const int limit = static_cast<int>(std::max<qsizetype>(onto.destinations.size(), 3 + pick(4)));
            const QString context = u"made on [%1], %2, onto [%3] (%4), limit %5"_s.arg(
                madeOn, script.join(u' '), entriesOf(onto), onto.flightMemoId ? u"held"_s : u"new"_s,
                QString::number(limit));
            // Each edit's share: the log up to it against the log before it.
            ApiFlightMemo memo = onto;
            for (qsizetype k = 0; k < edits.size(); ++k) {
                // Each prefix is replayed from the same starting memo. The difference in size from
                // the previous prefix is the share of the newest edit.
                const hv::FlightMemoReplay step =
                    hv::replayFlightMemoEdits(onto, edits.first(k + 1), entryNamed(u"D"_s), limit);
                const qsizetype grown = step.memo.destinations.size() - memo.destinations.size();
                // On an empty memo without an id, the first addition can bring the departure entry
                // along: "+B" gives D,B, which is two entries at once.
                const bool departureToo = !memo.flightMemoId && memo.destinations.isEmpty();
                switch (edits.at(k).kind) {
                case FlightMemoEdit::Kind::add:
                case FlightMemoEdit::Kind::replace:
                    // A replacement adds nothing when it finds the entry to be replaced, and one
                    // entry when that is already gone. Zero also covers an edit that found the
                    // memo full.
                    QVERIFY2(grown == 0 || grown == 1 || (departureToo && grown == 2), qPrintable(context));
                    break;
                case FlightMemoEdit::Kind::remove:
                    // Zero covers the case where the entry to be removed is not there.
                    QVERIFY2(grown == 0 || grown == -1, qPrintable(context));
                    break;
                // The random scripts contain no remarks, so this case just completes the switch.
                case FlightMemoEdit::Kind::remark:
                    break;
                }
                QVERIFY2(step.memo.destinations.size() <= limit, qPrintable(context));
                memo = step.memo;
            }
            const hv::FlightMemoReplay once = hv::replayFlightMemoEdits(onto, edits, entryNamed(u"D"_s), limit);
            // The log has at least one edit, so memo holds the result of the longest prefix, which
            // is the whole log.
            QCOMPARE(entriesOf(once.memo), entriesOf(memo));
            // Made again on what it gave, a log changes nothing.
            const hv::FlightMemoReplay twice =
                hv::replayFlightMemoEdits(once.memo, once.edits, entryNamed(u"D"_s), limit);
            QVERIFY2(entriesOf(twice.memo) == entriesOf(once.memo),
                     qPrintable(context + u": once ["_s + entriesOf(once.memo) + u"], twice ["_s +
                                entriesOf(twice.memo) + u']'));
            // The returned edits must come back the same as well. If their counts shifted with
            // each replay, a third one could still change the memo.
            QCOMPARE(twice.edits, once.edits);
        }
    }

    // The crew's last remark, when they set one; else the server's.
    void remark()
    {
        // An addition stands between two remarks, so the later remark has to win even when the two
        // are not neighbours in the log.
        const QList<FlightMemoEdit> edits = editsOf(memoOf(u"D"_s), u"r:朝 +A r:夕"_s);
        QCOMPARE(hv::replayFlightMemoEdits(memoOf(u"D,X"_s), edits, std::nullopt, 25).memo.remarks, u"夕"_s);
        // A log without a remark leaves the text that memoOf gave the target memo.
        const QList<FlightMemoEdit> entriesOnly = editsOf(memoOf(u"D"_s), u"+A"_s);
        QCOMPARE(hv::replayFlightMemoEdits(memoOf(u"D,X"_s), entriesOnly, std::nullopt, 25).memo.remarks, u"昼"_s);
    }
};

// The application object is chosen by the Qt modules in the build, unlike QTEST_GUILESS_MAIN,
// which takes a QCoreApplication.
QTEST_MAIN(TestFlightMemoEdits)
#include "tst_flight_memo_edits.moc"
