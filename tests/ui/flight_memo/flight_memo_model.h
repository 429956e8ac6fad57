#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memo.h"
#include "model/entity/flight_memo_edits.h"
#include "model/local_db/local_db.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/flight_memo_model_server.h"

namespace hv::test {

// The pieces both halves of the model use.
namespace memo_model {
// The entries the book follows: the crew's are named C1, C2, ..., another computer's O1, O2, ..., and the base's
// entries (the departure and the return, equal entries) by the base hospital's name.
[[nodiscard]] bool isTracked(const QString &name);
[[nodiscard]] QStringList namesOf(const ConstList<Destination> &entries);
[[nodiscard]] QStringList trackedOf(const ConstList<Destination> &entries);
[[nodiscard]] QStringList trackedOf(const std::optional<ApiFlightMemo> &memo);
[[nodiscard]] QStringList without(QStringList names, const QStringList &removed);
[[nodiscard]] Destination crewEntry(int number);
[[nodiscard]] Destination otherEntry(int number);
[[nodiscard]] Destination departureEntry();
[[nodiscard]] QDate dayOf(const QDateTime &takeoff);
[[nodiscard]] QString listText(const QStringList &names);
[[nodiscard]] QString memoLabel(const std::optional<ApiFlightMemo> &memo);
[[nodiscard]] QString requestLabel(const FlightMemoModelServer::Request &request);
// An index of an event's text: as given while it fits the list, else folded into [first, count).
[[nodiscard]] qsizetype indexOf(const QString &raw, qsizetype first, qsizetype count);
} // namespace memo_model

// One run of the program's flight memo, from sign-in to the checks, against the model server: the real
// notifier, save chain and store (a local database in a folder of its own, kept over restarts), driven by
// a schedule of events given as text, one event a line (see perform). It keeps the book of what the crew
// meant to keep and to remove, and of what each request found and left on the server, and tells which rule
// a run broke.
class FlightMemoModel final
{
public:
    // `replay` in place of the program's, to prove that the checks find its faults.
    explicit FlightMemoModel(FlightMemoReplayer replay = {});
    ~FlightMemoModel();
    Q_DISABLE_COPY_MOVE(FlightMemoModel)

    // An event that can happen now, drawn with the weights that make interesting orders common.
    [[nodiscard]] QString nextEvent(std::mt19937_64 &random);
    // Carries out one event and waits until the program has done what follows from it. An event that does
    // not apply in the present state (an index beyond the memo, a reply when none is held) does nothing.
    void perform(const QString &event);
    // No more faults: every held reply is answered, the crew signs in and opens the panel if needed, saves once
    // more if anything is unsaved, and one pull lands and the memos reload.
    void settle();
    // The rules broken, each naming the entries, the requests and the events involved; empty when none.
    [[nodiscard]] QStringList check();

    // The events performed, each with what it did.
    [[nodiscard]] const QStringList &log() const { return _log; }

private:
    // One edit of the crew: an entry added, or removed (by remove or by a replace over it). Unsaved until 保存 is
    // pressed in the memo's notifier it was made in; dropped when キャンセル, the panel's closing, a sign-out or a
    // restart drops it first. A saved edit is lost to a restart that ends the program before the server shows it.
    struct Edit {
        // A placement: the entry put in another's place by a move, which the book does not follow further.
        enum class Kind { addition, removal, placement };
        enum class State { unsaved, saved, dropped, lost };

        Kind kind = Kind::addition;
        QString name;
        QDate day;
        QString session;
        // The memo's notifier it was made in (see _notifiers).
        int notifier = 0;
        QString event;
        quint64 madeAt = 0;
        // How many copies of the entry the memo shown held right after the edit.
        int shownAfter = 0;
        // The server's time the program's store had been pulled to when the edit was made: what another computer
        // changed after it, the memo shown could not hold.
        quint64 pulledAt = 0;
        // The entry the added copy followed in the memo shown.
        std::optional<QString> follows;
        State state = State::unsaved;
        quint64 savedAt = 0;
    };

    // The crew's remark, as its entries: set in a notifier, saved, dropped or lost the same way.
    struct Remark {
        QString text;
        QDate day;
        int notifier = 0;
        QString event;
        Edit::State state = Edit::State::unsaved;
        quint64 savedAt = 0;
        QString session;
    };

    // Another computer's changes of one copy of an entry: when (stamp, and the server's time after it).
    struct OtherChange {
        QDate day;
        QString name;
        quint64 stamp = 0;
        quint64 serverTime = 0;
    };

    // Program, session and panel.
    void startProgram();
    void endProgram(const QList<bool> &reached);
    void signIn(const QString &user);
    void signOut();
    void openPanel();
    void closePanel();
    void restart(const QString &reached);
    void noteStaleAfterRestart();
    void pull();
    void settleLoop();
    [[nodiscard]] QString fingerprint();
    [[nodiscard]] std::optional<ApiFlightMemo> shown();
    [[nodiscard]] bool signedIn() const { return _token.has_value(); }

    // The crew's edits, recorded from what the memo shown gained and lost.
    QString crewEdit(const std::function<void()> &edit);
    void recordEdit(Edit::Kind kind, const QString &name, QDate day, int shownAfter);
    QString crewAdd(bool byPin, std::optional<Destination> again);
    QString addBase();
    void pressSave();
    // The unsaved edits of the notifier `notifier` (every one when 0) are dropped.
    void dropUnsaved(int notifier);
    // Saved edits the server does not show when the program ends are lost with it.
    void loseUnsent();
    [[nodiscard]] bool reflected(const Edit &edit) const;
    [[nodiscard]] int elsewhereBefore(const Edit &edit, Edit::Kind kind) const;
    [[nodiscard]] int departuresAfter(const Edit &removal) const;
    // Saved edits of a session whose token the server refused are given up with its chains.
    void giveUpSession(const QString &token);
    void checkFollowing(QStringList &broken) const;
    void checkCopies(QStringList &broken) const;

    // Another computer.
    QString otherAdd();
    QString otherCopy(int raw);
    QString otherRemark();
    QString otherRemove(int raw);
    // Books one copy another computer put or took.
    void otherChanged(QList<OtherChange> &changes, const QString &name);
    QString otherNewMemo();
    QString otherDelete();

    // The server's book.
    void requestSent(const FlightMemoModelServer::Request &request);
    void requestApplied(const FlightMemoModelServer::Request &request);
    void requestAnswered(const FlightMemoModelServer::Request &request);
    // The server's time that the last pull answered under `token` brought the program to.
    [[nodiscard]] quint64 pulledUnder(const std::optional<QString> &token) const;
    // Keeps the tracked entries of each day's memo at the server's new time.
    void serverChanged();
    [[nodiscard]] QStringList viewOf(QDate day) const;
    [[nodiscard]] bool onCrossedMemo(const QString &name) const;
    [[nodiscard]] QString memoText(const std::optional<FlightMemo> &memo) const;
    [[nodiscard]] QDate today() const;

    FlightMemoReplayer _replay;
    AppFixture _app;
    FakeClock _clock;
    QTemporaryDir _folder;
    std::shared_ptr<FlightMemoModelServer> _server;
    std::optional<ProviderContainer> _program;
    std::shared_ptr<LocalDb> _db;
    ProviderSubscription _panel;
    ProviderSubscription _full;
    bool _panelOpen = false;

    std::optional<QString> _token;
    QString _user;
    int _sessions = 0;
    // Counts the memo's notifiers: a new one comes with the panel opened and with each sign-in and sign-out.
    int _notifiers = 0;
    int _crewEntries = 0;
    int _otherEntries = 0;
    int _remarkCount = 0;
    int _midnights = 0;
    std::optional<Destination> _lastPinned;

    // A stamp for every edit, abandonment and request, so that "before it left" can be told.
    quint64 _tick = 0;
    QList<Edit> _edits;
    QList<Remark> _remarks;
    QList<OtherChange> _otherRemovals;
    QList<OtherChange> _otherPuts;
    // Day -> the stamps at which another computer set the remark.
    QMap<QDate, quint64> _otherRemarked;
    // Per entry, the copies a new program showed after a restart that the server no longer held: when (stamp, and
    // the server's time then).
    QMap<QString, QList<std::pair<quint64, quint64>>> _staleAfterRestart;
    // Per day and entry, the crew's saved removals a write has used to take a copy off the server.
    QMap<QDate, QMap<QString, int>> _removalsUsed;
    // Per day, the stamps at which the crew's POSTs that made a memo left: each starts at a departure entry.
    QMap<QDate, QList<quint64>> _crewPosts;
    // Copies a write put back that another computer took off after the write's pull, and copies it took off that
    // another computer put in after it: the write left without knowing of them.
    QList<OtherChange> _putBackOnTheWay;
    QList<OtherChange> _overwrittenOnTheWay;
    // Copies writes without answer of a program that ended put on the server: the next program's store does not hold
    // them until a pull lands. Per write, the copies it put.
    QList<OtherChange> _reachedAsItEnded;
    QMap<quint64, QList<OtherChange>> _putBy;
    // The writes on their way, and those without answer whose program has not pulled since, with the entries
    // ("day|entry") another computer changed meanwhile; and the entries so changed around a write without answer.
    struct WriteWindow {
        quint64 request = 0;
        int program = 0;
        // Once answered without answer: the number of requests then, so that only a pull sent later closes it.
        std::optional<quint64> unansweredAt;
        QSet<QString> changed;
    };
    QList<WriteWindow> _windows;
    QSet<QString> _changedWhileUnanswered;
    // The server's time the store of the program was last pulled to under the session in force.
    quint64 _storePulledAt = 0;
    QStringList _endedTokens;
    // Tokens a request was refused under (401) once the server stopped taking them.
    QSet<QString> _refusedSeen;
    // Day -> the stamp at which another computer last deleted that day's memo.
    QMap<QDate, quint64> _otherDeleted;
    // Entries the server has held at any time, up to the last write checked.
    QSet<QString> _everHeld;
    // POSTs that left while the server had no memo of their day, and the memos such a POST made as a second
    // memo of the day because another computer's came first.
    QSet<quint64> _postedIntoEmptyDay;
    QSet<qint64> _crossed;
    // Entries carried by a write the server refused as over the limit, and the days whose memo was full at
    // some time: an entry of such a day may have met the limit.
    QSet<QString> _overLimit;
    // Day -> the stamps at which its memo was seen full.
    QMap<QDate, QList<quint64>> _fullAt;
    // The tracked entries of each day's memo, and every memo, at each time of the server.
    QMap<quint64, QMap<QDate, QStringList>> _views;
    QMap<quint64, QMap<qint64, FlightMemo>> _snapshots;
    // Request number -> (stamp when it left, the server's time the pull it was made after brought the program to).
    QMap<quint64, std::pair<quint64, quint64>> _left;
    // Token -> the server's time its last answered pull brought.
    QMap<QString, quint64> _pulled;

    QString _event;
    // The edits the event dropped or lost, for its line of the log.
    QStringList _givenUp;
    QStringList _log;
    QStringList _broken;
};

} // namespace hv::test
