// Today's flight memo over random orders of events. FlightMemoModel drives the real notifier, save chains and
// store against a server in memory that also takes another computer's writes; a seeded schedule mixes the
// crew's edits (add by pin, add by search, the same point pinned again, the base added again, remove, replace,
// move, remark), 保存 and キャンセル, the panel closing and opening, replies held and delivered out of order
// against pulls, failures after and before the server applied a request, the update's pulls, another computer's
// adds (of new entries and of entries equal to the crew's and the base), removals, remarks, new memo and
// deletion, sign-outs and sign-ins of the same and another user, the server refusing the tokens of ended
// sessions, restarts and midnight. An edit is saved once 保存 is pressed after it in the memo's notifier it was
// made in (the pin saves at once); キャンセル, the panel's closing, a sign-out and a restart drop the edits not
// saved yet. Once the schedule has settled (every reply delivered, the crew signed in with the panel open, 保存
// pressed once in a panel with nothing unsaved, so that every outbox is sent, one pull landed and the memos
// reloaded), with equal entries counted as copies and the base's entries followed like any other, these hold:
// (a) An entry the crew added in a saved edit is on the server's memo of its day as often as the memo showed it
//     then, unless the crew's later saved edit removed it, another computer removed copies the memo shown could
//     not hold yet (after the store's last pull), or it met the day's limit after the save (the memo full on the
//     server, a write refused as over it, or a save that reported the memo full); copies a memo showed after a
//     later restart though a write without answer had taken them off the server do not count.
// (b) A write takes off the server's memo a copy its pull found only for a saved removal of the crew's, each
//     removal one copy.
// (c) The panel shows the server's memo of today, or a new memo without entries when the server has none.
// (d) A write puts on the server for the first time only an entry the crew added in the write's own session.
// (e) An entry the crew removed in its last saved edit of it is on the server no more often than the memo showed
//     it then, but for copies another session of the crew's saved before, which that memo may not have shown, and
//     copies another computer added that the memo shown could not hold.
// (f) The crew's last saved remark of a day is the server's, unless another computer deleted the memo or set the
//     remark since.
// (g) No write leaves with the memo its pull found, and the server holds one memo of a day, but for a POST made
//     against a pull that found none while another computer's new memo was on its way, which no program can know.
// (h) No entry is on the server more often than the crew and others put it there, less what others took off: a
//     doubled addition and another computer's removal undone are faults.
// (i) An entry the crew added stands after the entry it followed in the memo shown when it was added, while that
//     entry is still on the server and neither was edited again.
// (j) A memo the program makes starts at the base's departure entry, unless the crew took that entry out or moved it.
// (k) No request goes out under a token the server has refused.
// Rules (b) and (h) excuse one case only: another computer changed the entry between a write without answer and
// the program's next pull, when no program can know whether the write landed. No program can send what a restart
// ended before the server had it, nor what a session whose token the server refuses saved: such saved edits are
// given up, not checked. A move is two replacements, each putting an entry in the other's place; on a memo shown
// older than the server's it puts back an entry the server no longer has, so (a) and (e) follow neither entry
// after a move, and (h) counts it as a copy of each entry put.
// Events, one a line: pin (adds, the base first on an empty memo, and saves without waiting, as the map's pin),
// pin-again (the last pinned point once more), search (adds a point), add-base, remove i, replace i, move i j,
// remark, save, cancel, close, open, hold-write, hold-pull (the next such request waits), arrive k,
// deliver k ok|lost|fail (the k-th held request), pull, other-add, other-copy i (the server memo's entry i once
// more), other-remark, other-remove i, other-new, other-delete, expire (the server refuses the tokens of the
// sessions that have ended), sign-out, sign-in user, restart bits (which held requests of the program reach the
// server as it ends), midnight.
#include <algorithm>
#include <optional>
#include <random>

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include "flight_memo_model.h"

using namespace Qt::StringLiterals;
using hv::test::FlightMemoModel;

Q_DECLARE_METATYPE(hv::FlightMemoReplayer)

namespace {

// Schedules of the random run unless HV_MEMO_MODEL_SCHEDULES says otherwise: some 20 to 40 s in the ci tree;
// the sanitizer tree, several times slower, runs a fifth of them.
#ifdef __SANITIZE_ADDRESS__
constexpr quint64 kMemoModelSchedules = 40;
#else
constexpr quint64 kMemoModelSchedules = 200;
#endif
// The seeds the faulty replays must fail within: the random run's in the ci tree, also under the sanitizers.
constexpr quint64 kMemoModelFaultSeeds = 200;
// Replays spent on shortening a failing schedule, per rule broken.
constexpr int kMemoModelShrinkBudget = 60;

struct ModelRun {
    QStringList events;
    QStringList log;
    QStringList broken;
};

ModelRun runEvents(const QStringList &events)
{
    FlightMemoModel model;
    for (const QString &event : events) {
        model.perform(event);
    }
    model.settle();
    return {.events = events, .log = model.log(), .broken = model.check()};
}

// Events per schedule: HV_MEMO_MODEL_LENGTH, "n" or "min-max", else 25 to 60.
std::pair<int, int> scheduleLength()
{
    const QStringList bounds = qEnvironmentVariable("HV_MEMO_MODEL_LENGTH").split(u'-');
    const int low = bounds.value(0).toInt();
    const int high = bounds.size() > 1 ? bounds.value(1).toInt() : low;
    return low > 0 && high >= low ? std::pair{low, high} : std::pair{25, 60};
}

ModelRun runSeed(quint64 seed, const hv::FlightMemoReplayer &replay = {})
{
    std::mt19937_64 random(seed);
    FlightMemoModel model(replay);
    const auto [shortest, longest] = scheduleLength();
    const int length = std::uniform_int_distribution<int>(shortest, longest)(random);
    QStringList events;
    for (int i = 0; i < length; ++i) {
        const QString event = model.nextEvent(random);
        model.perform(event);
        events.append(event);
    }
    model.settle();
    return {.events = events, .log = model.log(), .broken = model.check()};
}

// "(a)", "(b)", ...: the rules a run broke.
QStringList rulesOf(const QStringList &broken)
{
    QStringList rules;
    for (const QString &line : broken) {
        const QString rule = line.left(3);
        if (!rules.contains(rule)) {
            rules.append(rule);
        }
    }
    std::sort(rules.begin(), rules.end());
    return rules;
}

// Drops events, a run at a time and then one by one, while the schedule still breaks `rule`.
ModelRun shrunk(ModelRun run, const QString &rule, int budget)
{
    for (qsizetype chunk = run.events.size() / 2; chunk >= 1 && budget > 0; chunk /= 2) {
        for (qsizetype start = 0; start < run.events.size() && budget > 0;) {
            QStringList fewer = run.events;
            fewer.remove(start, std::min(chunk, fewer.size() - start));
            --budget;
            ModelRun tried = runEvents(fewer);
            if (rulesOf(tried.broken).contains(rule)) {
                run = std::move(tried);
            } else {
                start += chunk;
            }
        }
    }
    return run;
}

QString report(const ModelRun &run)
{
    QString text;
    for (qsizetype i = 0; i < run.log.size(); ++i) {
        text += u"  %1. %2\n"_s.arg(i + 1).arg(run.log.at(i));
    }
    for (const QString &line : run.broken) {
        text += u"  broken: "_s + line + u'\n';
    }
    return text;
}

std::optional<quint64> numberFromEnvironment(const char *name)
{
    bool ok = false;
    const quint64 number = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// The first seed of the random run: HV_MEMO_MODEL_FIRST_SEED, else 1.
quint64 firstSeed()
{
    return numberFromEnvironment("HV_MEMO_MODEL_FIRST_SEED").value_or(1);
}

// Faulty replays the checks must find. One that leaves out the departure entry of a new memo:
hv::FlightMemoReplay replayWithoutDeparture(hv::ApiFlightMemo onto, QList<hv::FlightMemoEdit> edits,
                                            const std::optional<hv::Destination> &, int limit)
{
    return hv::replayFlightMemoEdits(std::move(onto), std::move(edits), std::nullopt, limit);
}

// And one that makes every edit of `kind` twice, the second time as if it were new.
hv::FlightMemoReplayer replayRepeating(hv::FlightMemoEdit::Kind kind)
{
    return [kind](hv::ApiFlightMemo onto, QList<hv::FlightMemoEdit> edits,
                  const std::optional<hv::Destination> &departure, int limit) {
        QList<hv::FlightMemoEdit> doubled;
        QList<qsizetype> given;
        for (const hv::FlightMemoEdit &edit : edits) {
            given.append(doubled.size());
            doubled.append(edit);
            if (edit.kind == kind) {
                hv::FlightMemoEdit again = edit;
                again.entryTarget.reset();
                again.removedTarget.reset();
                doubled.append(again);
            }
        }
        hv::FlightMemoReplay made = hv::replayFlightMemoEdits(std::move(onto), doubled, departure, limit);
        QList<hv::FlightMemoEdit> fixed;
        for (const qsizetype at : std::as_const(given)) {
            fixed.append(made.edits.at(at));
        }
        made.edits = fixed;
        return made;
    };
}

} // namespace

class TestFlightMemoModel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An unknown zone runs silently as UTC, and then both entries would test the same thing.
        QVERIFY2(QDate(2026, 1, 15).startOfDay(Qt::LocalTime).offsetFromUtc() != 0, qgetenv("TZ").constData());
        // A schedule makes some hundred writes of the store and the preferences, each waited onto the disk:
        // they go to memory where the system has a folder for it.
        if (QFileInfo(u"/dev/shm"_s).isWritable()) {
            qputenv("TMPDIR", "/dev/shm");
        }
    }

    // Orderings kept as they were found: the three of the last review, then failing seeds shortened.
    void keptSchedules_data()
    {
        QTest::addColumn<QStringList>("events");

        // The save's own pull fails; another computer adds, the update pulls it in, and the next save must not
        // PATCH over the added entry.
        QTest::newRow("own pull failed, then another computer's add")
            << QStringList{u"other-new"_s,      u"pull"_s,      u"hold-pull"_s, u"pin"_s,
                           u"deliver 0 fail"_s, u"other-add"_s, u"pull"_s,      u"pin"_s};
        // The window closes while a save reaches the server; after the restart the crew removes one entry
        // and saves: only that entry may go.
        QTest::newRow("save cut by the window's close, then a restart") << QStringList{
            u"other-new"_s, u"pull"_s, u"hold-write"_s, u"pin"_s, u"restart 1"_s, u"remove 1"_s, u"save"_s};
        // Another computer's memo of today is pulled while the crew's new memo is unsaved: the crew's
        // entries stay.
        QTest::newRow("another computer's new memo while a new memo is unsaved")
            << QStringList{u"search"_s, u"other-new"_s, u"pull"_s};
        // Found by the random run, shortened. Another computer's memo of today, not pulled yet, when the pin
        // saves a new memo: the pin's entry goes onto that memo, no second memo of the day.
        QTest::newRow("pin over another computer's memo not pulled yet") << QStringList{u"other-new"_s, u"pin"_s};
        // The pull after a save is cut by the window's close; after the restart a save with nothing changed
        // keeps what that save stored.
        // A restart ends a save whose write reached the server: the new program shows the entry the write replaced
        // until a pull lands, and the point pinned again counts that copy.
        QTest::newRow("a point pinned again after a restart cut a replacement's answer")
            << QStringList{u"pin"_s, u"replace 1"_s, u"hold-write"_s, u"save"_s, u"restart 1"_s, u"pin-again"_s};
        QTest::newRow("save after a restart that cut a save's pull")
            << QStringList{u"pin"_s, u"hold-pull"_s, u"pin"_s, u"restart 1"_s, u"save"_s};
        // A replace, and a removal, on a copy from before another computer's add: the add stays.
        QTest::newRow("replace on a copy older than another computer's add") << QStringList{
            u"hold-pull"_s, u"hold-write"_s, u"pin"_s, u"deliver 0 ok"_s, u"replace 3"_s, u"other-add"_s};
        QTest::newRow("removal on a copy older than another computer's add")
            << QStringList{u"pin"_s, u"other-add"_s, u"remove 2"_s, u"pull"_s};
        // Another computer deletes the memo being edited: one 保存 saves the crew's entry.
        QTest::newRow("save after another computer deleted the memo")
            << QStringList{u"other-new"_s, u"pull"_s, u"search"_s, u"other-delete"_s};
        // The pull after a save fails; another computer's add, pulled by the update, shows in the panel.
        QTest::newRow("panel after a save's pull failed")
            << QStringList{u"hold-pull"_s, u"pin"_s, u"deliver 0 lost"_s, u"other-add"_s};
        // Midnight with nothing being edited: the panel shows the new day's memo once the memos reload.
        QTest::newRow("midnight with nothing being edited") << QStringList{u"midnight"_s};
        // A write of a session that has signed out fails, or is answered "not found" after another computer
        // deleted the memo (its second try stops with the session): what it carried is given up.
        QTest::newRow("a write failing after its session signed out")
            << QStringList{u"hold-write"_s, u"pin"_s, u"sign-out"_s, u"deliver 0 fail"_s};
        QTest::newRow("a memo deleted under a write of a session that signed out") << QStringList{
            u"save"_s, u"hold-pull"_s, u"hold-write"_s, u"pin"_s, u"deliver 0 ok"_s, u"sign-out"_s, u"other-delete"_s};
        // キャンセル in the panel opened again undoes that panel's edits, not the save asked for before it closed.
        QTest::newRow("cancel in a panel opened again while a save waits")
            << QStringList{u"pin"_s, u"hold-pull"_s, u"remove 1"_s, u"save"_s, u"close"_s, u"remove 1"_s, u"cancel"_s};
        // A save fails while a later one, asked for after the same edits, waits: the later one saves them.
        QTest::newRow("a save failing while a later save waits")
            << QStringList{u"pin"_s,      u"hold-pull"_s, u"pin"_s,   u"hold-write"_s,
                           u"remove 1"_s, u"save"_s,      u"close"_s, u"deliver 0 lost"_s};
        // Past midnight, a save's reply lands while the memos reload after a pull, and a later PATCH is lost: the
        // removals made since the reply stay.
        QTest::newRow("a lost patch past midnight after a reload")
            << QStringList{u"hold-write"_s, u"pin"_s,       u"pin"_s,          u"remark"_s,        u"remove 3"_s,
                           u"remove 3"_s,   u"hold-pull"_s, u"midnight"_s,     u"deliver 0 ok"_s,  u"pin"_s,
                           u"hold-write"_s, u"save"_s,      u"deliver 0 ok"_s, u"deliver 0 lost"_s};
        // The orderings that lost the crew's input or put back what the crew removed while a save carried
        // snapshots of the memo. The pull after a save fails; the crew removes the saved entry, adds another and
        // saves (its pull fails too); the next save must not put the removed entry back.
        QTest::newRow("a removal after a save whose pull failed")
            << QStringList{u"hold-write"_s, u"pin"_s,    u"hold-pull"_s, u"deliver 0 ok"_s, u"deliver 0 fail"_s,
                           u"remove 1"_s,   u"search"_s, u"hold-pull"_s, u"save"_s,         u"deliver 0 fail"_s,
                           u"save"_s};
        // A second save queues, the crew removes its entry and saves, the panel closes before the first pull is
        // answered; and the same across midnight.
        QTest::newRow("a removal saved in a panel that closed")
            << QStringList{u"hold-pull"_s, u"pin"_s, u"pin"_s, u"remove 2"_s, u"save"_s, u"close"_s, u"deliver 0 ok"_s};
        QTest::newRow("a removal saved in a panel that closed, past midnight") << QStringList{
            u"hold-pull"_s, u"pin"_s, u"pin"_s, u"midnight"_s, u"remove 2"_s, u"save"_s, u"close"_s, u"deliver 0 ok"_s};
        // No memo yet today: the pin's entry goes although キャンセル comes before the save's pull is answered.
        QTest::newRow("a cancel before the pin's save is pulled")
            << QStringList{u"hold-pull"_s, u"pin"_s, u"cancel"_s, u"deliver 0 ok"_s};
        // A sign-out before the save's pull is answered: the save goes under its own session's token.
        QTest::newRow("a sign-out before the pin's save is pulled")
            << QStringList{u"hold-pull"_s, u"pin"_s, u"sign-out"_s, u"deliver 0 ok"_s};
        // The POST reaches the server but its reply is lost; the crew removes the entry and saves.
        QTest::newRow("a removal after a POST whose reply was lost")
            << QStringList{u"hold-write"_s, u"pin"_s, u"deliver 0 lost"_s, u"remove 1"_s, u"save"_s};
        // A save with nothing to send writes nothing.
        QTest::newRow("a save with nothing to send, no memo yet") << QStringList{u"save"_s};
        QTest::newRow("a save with nothing to send after another computer's add")
            << QStringList{u"pin"_s, u"pull"_s, u"other-add"_s, u"save"_s};
        // Another computer deletes the memo; the crew's next pin makes a new one.
        QTest::newRow("a pin after another computer deleted the memo")
            << QStringList{u"pin"_s, u"other-delete"_s, u"pin"_s};
        // Equal entries: the same point pinned twice, the base added again, and the first of two removed.
        QTest::newRow("equal entries") << QStringList{u"pin"_s,      u"pin-again"_s, u"add-base"_s,  u"save"_s,
                                                      u"remove 1"_s, u"save"_s,      u"other-add"_s, u"remove 2"_s};
        // Seed 2577 of the random run as the checker before the edit log drew it (53 events), and its shortened
        // form: pulls failing and lost after writes across midnight put back an entry the crew had removed.
        QTest::newRow("seed 2577 of the earlier random run") << QStringList{u"pull"_s,
                                                                            u"hold-write"_s,
                                                                            u"pin"_s,
                                                                            u"save"_s,
                                                                            u"save"_s,
                                                                            u"deliver 0 ok"_s,
                                                                            u"pull"_s,
                                                                            u"other-add"_s,
                                                                            u"replace 0"_s,
                                                                            u"remove 1"_s,
                                                                            u"hold-write"_s,
                                                                            u"pin"_s,
                                                                            u"save"_s,
                                                                            u"save"_s,
                                                                            u"save"_s,
                                                                            u"other-add"_s,
                                                                            u"pin"_s,
                                                                            u"hold-pull"_s,
                                                                            u"deliver 0 ok"_s,
                                                                            u"hold-write"_s,
                                                                            u"deliver 0 ok"_s,
                                                                            u"save"_s,
                                                                            u"hold-pull"_s,
                                                                            u"midnight"_s,
                                                                            u"save"_s,
                                                                            u"save"_s,
                                                                            u"arrive 0"_s,
                                                                            u"remove 3"_s,
                                                                            u"pin"_s,
                                                                            u"search"_s,
                                                                            u"pin"_s,
                                                                            u"search"_s,
                                                                            u"replace 5"_s,
                                                                            u"deliver 0 ok"_s,
                                                                            u"hold-pull"_s,
                                                                            u"pin"_s,
                                                                            u"deliver 0 fail"_s,
                                                                            u"search"_s,
                                                                            u"pull"_s,
                                                                            u"search"_s,
                                                                            u"hold-write"_s,
                                                                            u"other-new"_s,
                                                                            u"move 7 2"_s,
                                                                            u"hold-write"_s,
                                                                            u"remove 2"_s,
                                                                            u"hold-write"_s,
                                                                            u"pull"_s,
                                                                            u"search"_s,
                                                                            u"search"_s,
                                                                            u"pin"_s,
                                                                            u"search"_s,
                                                                            u"other-delete"_s,
                                                                            u"deliver 0 lost"_s};
        QTest::newRow("seed 2577 of the earlier random run, shortened") << QStringList{
            u"hold-write"_s,     u"pin"_s,          u"pin"_s,          u"hold-pull"_s,     u"deliver 0 ok"_s,
            u"hold-write"_s,     u"deliver 0 ok"_s, u"save"_s,         u"hold-pull"_s,     u"midnight"_s,
            u"remove 3"_s,       u"pin"_s,          u"deliver 0 ok"_s, u"hold-pull"_s,     u"pin"_s,
            u"deliver 0 fail"_s, u"pull"_s,         u"hold-write"_s,   u"deliver 0 lost"_s};
    }

    // The orderings that made an edit twice, placed an entry before an ended session's entries or kept a refused
    // token, as a review found them, and those the copy-counting checks found.
    void keptCountedSchedules_data()
    {
        QTest::addColumn<QStringList>("events");

        // A write without answer, then a replacement of the entry it carried: the replaced copy stays off.
        QTest::newRow("a replacement after a lost write of a point pinned again") << QStringList{
            u"pin"_s, u"other-remove 1"_s, u"hold-write"_s, u"pin-again"_s, u"deliver 0 lost"_s, u"replace 1"_s,
            u"save"_s};
        // One pin, one copy, though another computer removed one while the write's reply was lost.
        QTest::newRow("a point pinned again, another computer's removal, a lost reply")
            << QStringList{u"pin"_s,          u"hold-pull"_s,      u"hold-write"_s, u"pin-again"_s, u"other-remove 1"_s,
                           u"deliver 0 ok"_s, u"deliver 0 lost"_s, u"save"_s};
        // Pinned A and B, signed out and in again while the first save travels, then C: after B, not before A.
        QTest::newRow("an entry pinned after the previous session's save landed") << QStringList{
            u"hold-write"_s, u"pin"_s, u"pin"_s, u"sign-out"_s, u"sign-in u1"_s, u"deliver 0 ok"_s, u"pin"_s};
        QTest::newRow("an entry pinned while the previous session's save travels") << QStringList{
            u"hold-write"_s, u"pin"_s, u"pin"_s, u"sign-out"_s, u"sign-in u1"_s, u"pin"_s, u"deliver 0 ok"_s};
        // The server refuses the ended session's token: its chain drops its edits and asks no more.
        QTest::newRow("a refused token of an ended session")
            << QStringList{u"hold-write"_s,     u"pin"_s,        u"sign-out"_s, u"expire"_s,
                           u"deliver 0 fail"_s, u"sign-in u1"_s, u"pin"_s,      u"save"_s};
        // Found by the counting checks, shortened. A write without answer whose entry another computer removed
        // before the next pull; a removal in a write that failed before another computer's equal entry came; a
        // lost POST found on the server with another computer's entry, then the memo deleted under the next save;
        // the base removed before the memo was deleted; another computer's copy of the base lost to a write on
        // its way, then the base added again.
        QTest::newRow("another computer's removal while a write has no answer")
            << QStringList{u"hold-write"_s, u"pin"_s, u"arrive 0"_s, u"other-remove 1"_s, u"deliver 0 fail"_s};
        QTest::newRow("a removal carried by a failed write, an equal entry of another's since") << QStringList{
            u"other-new"_s,    u"search"_s,   u"save"_s,      u"hold-pull"_s,     u"pin"_s,          u"arrive 0"_s,
            u"hold-write"_s,   u"remove 2"_s, u"pin"_s,       u"pin"_s,           u"other-copy 2"_s, u"pull"_s,
            u"deliver 0 ok"_s, u"remove 4"_s, u"pin-again"_s, u"deliver 0 fail"_s};
        QTest::newRow("a lost POST found with another's entry, the memo deleted under the next save")
            << QStringList{u"hold-write"_s, u"pin"_s,       u"deliver 0 lost"_s, u"hold-pull"_s,   u"hold-write"_s,
                           u"pin"_s,        u"other-add"_s, u"deliver 0 ok"_s,   u"other-delete"_s};
        QTest::newRow("the base removed, the memo deleted and made again")
            << QStringList{u"pin"_s, u"replace 0"_s, u"pin"_s, u"other-delete"_s, u"pin"_s};
        QTest::newRow("the base added again over another computer's copy lost to a write on its way")
            << QStringList{u"hold-write"_s,   u"pin"_s,  u"pin"_s,      u"hold-write"_s, u"deliver 0 ok"_s,
                           u"other-copy 0"_s, u"pull"_s, u"add-base"_s, u"save"_s};
        // Found by the long random runs, shortened: a store that holds a write not answered yet, a write found
        // applied by its entries, the memo shown while a save travels, a copy a write overwrote, a refused token's
        // chain, the base moved or removed, an ended program's write.
        QTest::newRow("a point pinned again while the store holds a write not answered yet")
            << QStringList{u"hold-write"_s, u"pin"_s, u"arrive 0"_s, u"pull"_s, u"pin-again"_s};
        QTest::newRow("a lost write found with another's copy of its entry, then the memo deleted")
            << QStringList{u"hold-pull"_s, u"pin"_s,          u"deliver 0 lost"_s, u"hold-write"_s, u"pin"_s,
                           u"arrive 0"_s,  u"other-copy 2"_s, u"deliver 0 lost"_s, u"pull"_s,       u"other-delete"_s};
        QTest::newRow("a removal over another's copy while a write is not answered")
            << QStringList{u"search"_s,       u"hold-write"_s, u"save"_s,     u"arrive 0"_s,
                           u"other-copy 1"_s, u"pull"_s,       u"remove 1"_s, u"pin"_s};
        QTest::newRow("a replacement and a removal of its entry in a failed write")
            << QStringList{u"pin"_s, u"hold-write"_s, u"replace 1"_s, u"remove 1"_s, u"save"_s, u"deliver 0 fail"_s};
        QTest::newRow("the base kept in the memo shown while the first save travels")
            << QStringList{u"add-base"_s, u"hold-pull"_s, u"hold-pull"_s,    u"hold-write"_s,
                           u"remove 2"_s, u"pin"_s,       u"deliver 0 ok"_s, u"pin"_s};
        QTest::newRow("edits shown where they were made while the first save travels") << QStringList{
            u"hold-write"_s, u"add-base"_s, u"replace 1"_s, u"pin"_s, u"pin"_s, u"replace 3"_s, u"pin"_s};
        QTest::newRow("a replacement of a copy a write overwrote")
            << QStringList{u"pin"_s,       u"hold-write"_s,   u"pin"_s,  u"hold-pull"_s,    u"remove 2"_s,  u"search"_s,
                           u"pin-again"_s, u"other-copy 0"_s, u"pull"_s, u"deliver 1 ok"_s, u"replace 4"_s, u"save"_s};
        QTest::newRow("a session after one whose token was refused")
            << QStringList{u"search"_s,     u"hold-pull"_s,  u"pin"_s,    u"replace 1"_s,    u"save"_s,
                           u"hold-write"_s, u"sign-out"_s,   u"expire"_s, u"deliver 0 ok"_s, u"hold-pull"_s,
                           u"hold-pull"_s,  u"sign-in u1"_s, u"search"_s, u"save"_s,         u"sign-out"_s};
        QTest::newRow("the base moved, then the memo deleted")
            << QStringList{u"pin"_s, u"add-base"_s, u"pin"_s, u"move 1 2"_s, u"other-delete"_s, u"save"_s};
        QTest::newRow("a write of the ended program arrived before a restart") << QStringList{
            u"hold-pull"_s,      u"hold-write"_s, u"other-new"_s, u"pull"_s,      u"add-base"_s, u"pin"_s,
            u"deliver 0 lost"_s, u"arrive 0"_s,   u"restart 1"_s, u"replace 0"_s, u"pin"_s};
        QTest::newRow("the base removed in a session that ended, added again in the next")
            << QStringList{u"pin"_s,      u"hold-write"_s, u"replace 0"_s, u"save"_s,
                           u"sign-out"_s, u"sign-in u1"_s, u"add-base"_s,  u"pin"_s};
    }
    void keptCountedSchedules() { keptSchedules(); }

    void keptSchedules()
    {
        QFETCH(QStringList, events);
        const ModelRun run = runEvents(events);
        if (!run.broken.isEmpty()) {
            QFAIL(qPrintable(u"\n"_s + report(run)));
        }
    }

    // Seeded schedules, HV_MEMO_MODEL_SCHEDULES of them (or the one HV_MEMO_MODEL_SEED, or the events of
    // HV_MEMO_MODEL_EVENTS); a failure lists every failing seed with its rules and, for each rule, the shortest
    // failing schedule shortened further (HV_MEMO_MODEL_SHRINK replays per rule).
    void randomSchedules()
    {
        // A schedule as a failure printed it, its events separated by "|", runs alone.
        if (const QString given = qEnvironmentVariable("HV_MEMO_MODEL_EVENTS"); !given.isEmpty()) {
            QStringList events = given.split(u'|', Qt::SkipEmptyParts);
            for (QString &event : events) {
                event = event.trimmed();
            }
            const ModelRun run = runEvents(events);
            qInfo("\n%s", qPrintable(report(run)));
            QVERIFY(run.broken.isEmpty());
            return;
        }
        const std::optional<quint64> only = numberFromEnvironment("HV_MEMO_MODEL_SEED");
        const quint64 count = numberFromEnvironment("HV_MEMO_MODEL_SCHEDULES").value_or(kMemoModelSchedules);
        const int budget =
            static_cast<int>(numberFromEnvironment("HV_MEMO_MODEL_SHRINK").value_or(kMemoModelShrinkBudget));
        const quint64 first = only.value_or(firstSeed());
        const quint64 last = only ? *only : first + count - 1;
        QStringList failing;
        QMap<QString, std::pair<quint64, ModelRun>> shortest;
        for (quint64 seed = first; seed <= last; ++seed) {
            ModelRun run = runSeed(seed);
            if (only) {
                qInfo("\n%s", qPrintable(report(run)));
            }
            if (run.broken.isEmpty()) {
                continue;
            }
            const QStringList rules = rulesOf(run.broken);
            failing.append(u"seed %1 (%2 events): %3"_s.arg(seed).arg(run.events.size()).arg(rules.join(u' ')));
            for (const QString &rule : rules) {
                if (!shortest.contains(rule) || shortest.value(rule).second.events.size() > run.events.size()) {
                    shortest.insert(rule, {seed, run});
                }
            }
        }
        qInfo("%llu schedules, %lld failing", last - first + 1, static_cast<long long>(failing.size()));
        if (failing.isEmpty()) {
            return;
        }
        QString text = u"\n"_s + failing.join(u'\n') + u'\n';
        for (auto found = shortest.cbegin(); found != shortest.cend(); ++found) {
            const ModelRun small = shrunk(found.value().second, found.key(), budget);
            text += u"\n%1, shortest from seed %2 (%3 events, shortened to %4):\n"_s.arg(found.key())
                        .arg(found.value().first)
                        .arg(found.value().second.events.size())
                        .arg(small.events.size());
            text += u"  events: "_s + small.events.join(u" | "_s) + u'\n' + report(small);
        }
        QFAIL(qPrintable(text));
    }

    // The checks are proved on faulty replays: each fails a seed of the random run's.
    void faultyReplaysFail_data()
    {
        QTest::addColumn<hv::FlightMemoReplayer>("replay");
        QTest::newRow("a new memo without its departure entry") << hv::FlightMemoReplayer(&replayWithoutDeparture);
        QTest::newRow("every removal made twice") << replayRepeating(hv::FlightMemoEdit::Kind::remove);
        QTest::newRow("every addition made twice") << replayRepeating(hv::FlightMemoEdit::Kind::add);
    }
    void faultyReplaysFail()
    {
        QFETCH(hv::FlightMemoReplayer, replay);
        const quint64 first = firstSeed();
        for (quint64 seed = first; seed < first + kMemoModelFaultSeeds; ++seed) {
            const ModelRun run = runSeed(seed, replay);
            if (!run.broken.isEmpty()) {
                qInfo("seed %llu: %s", seed, qPrintable(rulesOf(run.broken).join(u' ')));
                return;
            }
        }
        QFAIL("no seed of the random run found the fault");
    }

    // A seed gives the same schedule, requests and outcome run for run.
    void aSeedRepeats()
    {
        const quint64 seed = firstSeed();
        const ModelRun once = runSeed(seed);
        const ModelRun again = runSeed(seed);
        QCOMPARE(again.log, once.log);
        QCOMPARE(again.broken, once.broken);
    }
};

int main(int argc, char **argv)
{
    // A long random run (HV_MEMO_MODEL_SCHEDULES) is bounded by CTest's limit, not by the test framework's limit
    // per function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    }
    QApplication app(argc, argv);
    TestFlightMemoModel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_flight_memo_model.moc"
