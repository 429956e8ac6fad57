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

// The saves of one company's memo of one base and day, one at a time, with the id the server gave it and
// what it stored. Kept for the whole run: the notifier of the memo goes with its last listener (the map's pin
// lets it go when the pin is cleared), and a save started by the next one must still wait for the one in
// flight and take its id.
inline constexpr ProviderFamily<std::shared_ptr<flight_memo_detail::FlightMemoSaveChain>, QString>
    flightMemoSaveChainProvider{&flight_memo_detail::buildSaveChain};

// Today's flight memo of the user's base while it is viewed and edited; nothing when no memo can be made
// today (see currentFlightMemoOf), and then every change does nothing. Every change replaces the whole memo.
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
    // Saves the memo on the server: POST without an id, else PATCH. Saves of the day's memo run one at a time
    // (flightMemoSaveChainProvider): a save waits for the one in flight and then sends the memo as it is at that
    // moment, with the id the earlier one was given; a memo begun from an older state of the server's memo (before
    // an earlier save came back) sends its additions after the entries the server holds. The reply becomes the
    // memo (and what cancel restores) unless the memo was edited meanwhile, which keeps the edits and takes the
    // server's id; a cancel meanwhile lands on the reply. Then the local store is brought in step, without
    // waiting. A failure keeps the memo as it is and bumps flightMemoSaveFailureProvider; a PATCH answered "not
    // found" also drops the id, so the next save posts the memo as it is shown. A save whose session has ended
    // before its turn sends nothing. Ends when the reply has been handled.
    QCoro::Task<> updateFlightMemo();
    // Back to the memo the notifier was created with or last saved, or to the stored one when the store
    // brought a change of it meanwhile.
    void canceled();

private:
    friend struct flight_memo_detail::FlightMemoSaveChain;
    void edit(ApiFlightMemo next);
    void saved(quint64 sentRevision, const ApiFlightMemo &stored);
    void lostOnServer(qint64 flightMemoId);
    // Follows the stored memo of today while no save of the day's memo is unanswered and the store holds
    // every answered one: made again when the id of today's stored memo changes to one the memo does not carry
    // (the memo deleted, or one made elsewhere); under the same id the stored content is taken while the memo
    // holds no unsaved change.
    void followStore();
    // Today's memo as a new notifier would start: the stored one, or a new one.
    void makeAgain();

    Ref _ref;
    std::optional<ApiFlightMemo> _initial;
    QString _companyId;
    // Counts the changes; a cancel remembers the count it left, so a reply knows what happened since its send.
    quint64 _revision = 0;
    quint64 _canceledAt = 0;
    // The id of today's stored memo when the store was last followed (none while none is stored).
    std::optional<qint64> _storedId;
};

// Disposed with its last listener; created anew when the stored memos first have a value, not when they
// reload or a deletion runs or fails. What a reload brings the notifier follows itself (followStore).
inline constexpr NotifierProvider<CurrentFlightMemoNotifier> currentFlightMemoNotifierProvider{
    &flight_memo_detail::buildCurrentFlightMemo, ProviderLifetime::autoDispose};

} // namespace hv
