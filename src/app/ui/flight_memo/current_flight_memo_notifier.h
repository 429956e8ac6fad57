#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/location.h"
#include "state/provider.h"

namespace hv {

// A memo holds at most this many entries, the departure entry included.
inline constexpr int kMaxFlightMemoEntries = 25;

class CurrentFlightMemoNotifier;

namespace flight_memo_detail {
[[nodiscard]] QCoro::Task<ApiFlightMemos> buildStoredFlightMemos(Ref ref);
[[nodiscard]] std::unique_ptr<CurrentFlightMemoNotifier> buildCurrentFlightMemo(Ref ref);
} // namespace flight_memo_detail

// The stored flight memos of the signed-in user's base, newest first, read from the local database; an
// error when the user has no base. Rebuilt when the user changes; disposed with its last listener.
inline constexpr FutureProvider<ApiFlightMemos> storedFlightMemosProvider{&flight_memo_detail::buildStoredFlightMemos,
                                                                          ProviderLifetime::autoDispose};

// Today's flight memo of the user's base while it is viewed and edited. Every change replaces the whole
// memo. Saving to the server is not wired yet: updateFlightMemo does nothing.
class CurrentFlightMemoNotifier final : public Notifier<ApiFlightMemo>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurrentFlightMemoNotifier)

public:
    CurrentFlightMemoNotifier(Ref ref, ApiFlightMemo initial);
    ~CurrentFlightMemoNotifier() override;

    // Appends an entry unless the memo is full; false, changing nothing, when it already holds
    // kMaxFlightMemoEntries entries.
    bool addDestinationToLastCommon(const QString &name, double latitude, double longitude);
    // Replaces the entry at `index`, or appends it when `index` is the number of entries. No limit here.
    void updateDestinationCommon(qsizetype index, const QString &name, double latitude, double longitude);
    // Saves the memo on the server and brings the local copy in step; not wired yet.
    QCoro::Task<> updateFlightMemo();
    // Back to the memo the notifier was created with.
    void canceled();

private:
    Ref _ref;
    ApiFlightMemo _initial;
};

// Today's memo: the stored one dated today, else a new memo of the base dated today. Creating it fails
// without a base, and, while no stored memo is today's, for a base without speed or position.
[[nodiscard]] ApiFlightMemo currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored,
                                                const std::shared_ptr<Location> &base, const Clock &clock);

// Disposed with its last listener; created anew when the stored memos arrive or fail, not when they reload.
inline constexpr NotifierProvider<CurrentFlightMemoNotifier> currentFlightMemoNotifierProvider{
    &flight_memo_detail::buildCurrentFlightMemo, ProviderLifetime::autoDispose};

} // namespace hv
