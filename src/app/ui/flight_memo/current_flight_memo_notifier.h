#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/flight_memos_notifier.h"

namespace hv {

// A memo holds at most this many entries, the departure entry included.
inline constexpr int kMaxFlightMemoEntries = 25;

class CurrentFlightMemoNotifier;

namespace flight_memo_detail {
[[nodiscard]] std::unique_ptr<CurrentFlightMemoNotifier> buildCurrentFlightMemo(Ref ref);
struct FlightMemoSaveChain;
[[nodiscard]] std::shared_ptr<FlightMemoSaveChain> buildSaveChain(Ref ref, QString key);
} // namespace flight_memo_detail

// Bumped once for each save of today's memo that the server refused or that failed on its way (not for a
// cancelled one), while the session that saved is still the current one. The map page listens and shows the
// error; listening keeps no memo state alive.
inline constexpr StateProvider<quint64> flightMemoSaveFailureProvider{[](Ref) { return quint64{0}; }};

// The notice of an entry that found no room in today's memo.
[[nodiscard]] inline QString flightMemoFullNotice()
{
    return QStringLiteral("運航情報の登録に\n失敗しました\n１日の登録上限値を\n超えています");
}

// Bumped when entries the crew added found no room in the memo the server holds (others filled it meanwhile),
// while the session that added them is still the current one. The map page shows it as a full memo.
inline constexpr StateProvider<quint64> flightMemoFullProvider{[](Ref) { return quint64{0}; }};

// The saves of one company's memo of one base and day, one at a time. Kept for the whole run: the notifier of
// the memo goes with its last listener (the map's pin lets it go when the pin is cleared), and a save started
// by the next one must still wait for the one in flight.
inline constexpr ProviderFamily<std::shared_ptr<flight_memo_detail::FlightMemoSaveChain>, QString>
    flightMemoSaveChainProvider{&flight_memo_detail::buildSaveChain};

// Today's flight memo of the user's base while it is viewed and edited; nothing when no memo can be made
// today (see currentFlightMemoOf), and then every change does nothing. Every change replaces the whole memo.
//
// The crew's unsaved edits are what changed from the memo the editing began from (the server's memo as this
// program last knew it, which a cancel returns to) to the memo shown. No change of the store drops them: when
// the stored memo of the edited memo's day changes, the memo shown becomes the stored one with the edits
// applied (applyFlightMemoEdits). With nothing unsaved the memo shown is today's stored memo, or a new one.
class CurrentFlightMemoNotifier final : public Notifier<std::optional<ApiFlightMemo>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrentFlightMemoNotifier)

public:
    CurrentFlightMemoNotifier(Ref ref, std::optional<ApiFlightMemo> initial, QString companyId);
    ~CurrentFlightMemoNotifier() override;

    // Appends the point unless the memo is full or the point has no coordinates (false, changing nothing).
    // A point without a name enters as "-".
    bool addDestinationToLast(const RendezvousPoint &point);
    // Appends an entry unless the memo is full; false, changing nothing, when it already holds
    // kMaxFlightMemoEntries entries.
    bool addDestinationToLastCommon(const QString &name, double latitude, double longitude);
    // updateDestinationCommon with the point's name and coordinates; nothing for a point without coordinates.
    void updateDestination(qsizetype index, const RendezvousPoint &point);
    // Replaces the entry at `index`, or appends it when `index` is the number of entries. No limit here; an
    // index beyond the list (a stale pick) changes nothing.
    void updateDestinationCommon(qsizetype index, const QString &name, double latitude, double longitude);
    // Removes the entry at `index`; the following ones move up.
    void remove(qsizetype index);
    // Removes the entry at `index` only while it still equals `expected`; false, changing nothing, else.
    bool removeIfUnchanged(qsizetype index, const Destination &expected);
    void updateRemark(const QString &text);
    // Saves the crew's edits on the server. Saves of one memo run one at a time (flightMemoSaveChainProvider);
    // in its turn a save pulls the server's memos first, applies the edits of the memo as it is shown then to the
    // server's memo of that day and sends the result: PATCH when the server has a memo of that day, else POST.
    // The reply becomes the memo the editing begins from (and what cancel restores), with the edits made since
    // the send applied to it. Then the local store is brought in step, without waiting. A failed pull or write
    // keeps the memo as it is and bumps flightMemoSaveFailureProvider. A save whose session has ended before its
    // turn sends nothing, and so does one whose edits a cancel dropped before its turn. A PATCH answered "not found"
    // (the memo deleted after the pull) is made once more onto what a new pull finds. Ends when the reply has been
    // handled.
    QCoro::Task<> updateFlightMemo();
    // Drops the unsaved edits: back to the memo the editing began from, then to today's stored memo when the
    // store brought another.
    void canceled();

private:
    friend struct flight_memo_detail::FlightMemoSaveChain;
    void edit(ApiFlightMemo next);
    [[nodiscard]] bool unsaved() const { return state() != _initial; }
    // The save sent `shownAtSend` at `sentRevision` and the server stored `stored`.
    void saved(quint64 sentRevision, const ApiFlightMemo &shownAtSend, const ApiFlightMemo &stored);
    // The editing begins from `onto` now, with the edits made since `reference` applied to it.
    void rebase(const ApiFlightMemo &reference, ApiFlightMemo onto);
    // Follows the stored memos (see the class comment); not while a save of the memo is on its way, whose reply
    // knows better.
    void followStore();

    Ref _ref;
    // The memo the editing began from.
    std::optional<ApiFlightMemo> _initial;
    QString _companyId;
    // Counts the changes; a cancel remembers the count it left, so a reply knows what happened since its send.
    quint64 _revision = 0;
    quint64 _canceledAt = 0;
    // The cancels, also for the saves asked for here that wait for their turn after the notifier has gone.
    std::shared_ptr<quint64> _cancels = std::make_shared<quint64>(0);
};

// Disposed with its last listener; made anew for each session, not when the stored memos load or reload, which
// the notifier follows itself.
inline constexpr NotifierProvider<CurrentFlightMemoNotifier> currentFlightMemoNotifierProvider{
    &flight_memo_detail::buildCurrentFlightMemo, ProviderLifetime::autoDispose};

} // namespace hv
