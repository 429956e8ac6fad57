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

namespace hv {

// A memo holds at most this many entries, the departure entry included.
inline constexpr int kMaxFlightMemoEntries = 25;

class CurrentFlightMemoNotifier;
class FlightMemosNotifier;

namespace flight_memo_detail {
[[nodiscard]] std::unique_ptr<FlightMemosNotifier> buildFlightMemos(Ref ref);
[[nodiscard]] std::unique_ptr<CurrentFlightMemoNotifier> buildCurrentFlightMemo(Ref ref);
struct FlightMemoSaves;
} // namespace flight_memo_detail

// The stored flight memos of the signed-in user's base, newest first, read from the local database; an
// error when the user has no base. Made anew when the user changes; reloads, keeping its value meanwhile,
// when the memos' change announcement is bumped.
class FlightMemosNotifier final : public Notifier<AsyncValue<ApiFlightMemos>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemosNotifier)

public:
    FlightMemosNotifier(Ref ref, std::shared_ptr<Location> base);
    ~FlightMemosNotifier() override;

    // Today's memo: the stored one dated today (also from a value kept over a reload), else a new memo of the
    // base. Throws where currentFlightMemoOf does.
    [[nodiscard]] ApiFlightMemo getCurrentFlightMemo() const;
    // Deletes the memos on the server; loading meanwhile, the error when refused. An accepted deletion pulls
    // the change list and then reads the local memos again, whatever the pull gave.
    QCoro::Task<> deleteFlightMemos(QList<qint64> ids);
    // Reads the local memos again, keeping the value meanwhile.
    QCoro::Task<> reload();

private:
    Ref _ref;
    std::shared_ptr<Location> _base;
    quint64 _generation = 0;
};

// Disposed with its last listener.
inline constexpr NotifierProvider<FlightMemosNotifier> flightMemosNotifierProvider{
    &flight_memo_detail::buildFlightMemos, ProviderLifetime::autoDispose};

// Bumped once for each save of today's memo that the server refused or that failed on its way (not for a
// cancelled one). The map page listens and shows the error; listening keeps no memo state alive.
inline constexpr StateProvider<quint64> flightMemoSaveFailureProvider{[](Ref) { return quint64{0}; }};

// Today's flight memo of the user's base while it is viewed and edited. Every change replaces the whole
// memo. Saves of it run one at a time.
class CurrentFlightMemoNotifier final : public Notifier<ApiFlightMemo>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrentFlightMemoNotifier)

public:
    CurrentFlightMemoNotifier(Ref ref, ApiFlightMemo initial);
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
    void updateRemark(const QString &text);
    // Saves the memo on the server: POST without an id, else PATCH. A save waits for the one in flight and
    // then sends the memo as it is at that moment. The reply becomes the memo (and what cancel restores) unless
    // the memo was edited meanwhile, which keeps the edits and takes the server's id. Then the local store is
    // brought in step, without waiting. A failure keeps the memo as it is and bumps
    // flightMemoSaveFailureProvider. Ends when the reply has been handled.
    QCoro::Task<> updateFlightMemo();
    // Back to the memo the notifier was created with or last saved.
    void canceled();

private:
    friend struct flight_memo_detail::FlightMemoSaves;
    void saved(const ApiFlightMemo &sent, const ApiFlightMemo &stored);

    Ref _ref;
    ApiFlightMemo _initial;
    std::shared_ptr<flight_memo_detail::FlightMemoSaves> _saves;
};

// Today's memo: the stored one dated today, else a new memo of the base dated today. Creating it fails
// without a base, and, while no stored memo is today's, for a base without speed or position.
[[nodiscard]] ApiFlightMemo currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored,
                                                const std::shared_ptr<Location> &base, const Clock &clock);

// Disposed with its last listener; created anew when the stored memos gain or lose their value, not when
// they reload.
inline constexpr NotifierProvider<CurrentFlightMemoNotifier> currentFlightMemoNotifierProvider{
    &flight_memo_detail::buildCurrentFlightMemo, ProviderLifetime::autoDispose};

} // namespace hv
