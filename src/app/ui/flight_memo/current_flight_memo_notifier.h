#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/auth.h"
#include "model/entity/flight_memo_edits.h"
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
struct FlightMemoSaveChains;
[[nodiscard]] std::shared_ptr<FlightMemoSaveChains> buildSaveChains(Ref ref);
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

// The saves of the memos: per session, base and day, the crew's saved edits (the chain's outbox), and per base
// and day the writes that send them, one at a time whichever session they are of. Kept for the whole run: a
// closed panel, a changed tab or midnight never touches what was saved, and a save goes out under its own
// session's token, also after that session has ended.
inline constexpr Provider<std::shared_ptr<flight_memo_detail::FlightMemoSaveChains>> flightMemoSaveChainsProvider{
    &flight_memo_detail::buildSaveChains};

// The replay of the crew's edits (replayFlightMemoEdits).
inline constexpr Provider<FlightMemoReplayer> flightMemoReplayerProvider{
    [](Ref) { return FlightMemoReplayer(&replayFlightMemoEdits); }};

// Today's flight memo of the user's base while it is viewed and edited; nothing when no memo can be made
// today (see currentFlightMemoOf), and then every change does nothing.
//
// The crew's edits are kept as what they are, a log of changes (FlightMemoEdit), and the memo shown is derived,
// never kept: the stored memo of its day with this session's saved edits that the store does not hold yet, then
// the unsaved ones, made again in order (replayFlightMemoEdits) whenever the store or an edit changes. With
// unsaved edits the memo stays on their day, also past midnight, until they are saved or dropped.
class CurrentFlightMemoNotifier final : public Notifier<std::optional<ApiFlightMemo>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrentFlightMemoNotifier)

public:
    CurrentFlightMemoNotifier(Ref ref, std::shared_ptr<const Auth> session, QString companyId,
                              std::shared_ptr<Location> base);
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
    // Hands the unsaved edits to the save chain of their session, base and day, and sends what every chain of the
    // company's base holds unsent, each under its own session's token: in its turn a chain pulls the server's
    // memos, makes its edits not yet confirmed on the server's memo of its day (a new memo when it has none) and
    // writes the result, PATCH or POST, or nothing when that changes nothing. A PATCH answered "not found" is
    // made once more onto what a new pull finds. A failed pull or write keeps the edits, still shown, to go with
    // the next save, and bumps flightMemoSaveFailureProvider. Ends when the chains' turns have ended.
    QCoro::Task<> updateFlightMemo();
    // Drops the unsaved edits; saved ones still go.
    void canceled();

private:
    friend struct flight_memo_detail::FlightMemoSaveChain;
    void edit(FlightMemoEdit edit);
    // Derives the memo shown (see the class comment).
    void show();
    [[nodiscard]] std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> chainOf(const ApiFlightMemo &memo);

    Ref _ref;
    std::shared_ptr<const Auth> _session;
    QString _companyId;
    std::optional<Destination> _departure;
    // The memo of the day the unsaved edits were made on, while there are any.
    std::optional<ApiFlightMemo> _editedDay;
    QList<FlightMemoEdit> _unsaved;
};

// Disposed with its last listener, which drops the unsaved edits; made anew for each session, not when the stored
// memos load or reload, which the notifier follows itself.
inline constexpr NotifierProvider<CurrentFlightMemoNotifier> currentFlightMemoNotifierProvider{
    &flight_memo_detail::buildCurrentFlightMemo, ProviderLifetime::autoDispose};

} // namespace hv
