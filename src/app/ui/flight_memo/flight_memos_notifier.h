#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/flight_memo.h"
#include "model/entity/location.h"
#include "platform/clock.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "ui/common/provider/login_user_notifier.h"

namespace hv {

class FlightMemosNotifier;
class ProviderContainer;

namespace flight_memo_detail {
[[nodiscard]] std::unique_ptr<FlightMemosNotifier> buildFlightMemos(Ref ref);
// The memo as the server's flight memo calls hold it.
[[nodiscard]] ApiFlightMemo apiMemoOf(const FlightMemo &memo);
// Brings the local memos in step with the server after a change there; false when the pull failed.
QCoro::Task<bool> syncFlightMemos(QPointer<ProviderContainer> container);
} // namespace flight_memo_detail

// How a deletion in the history stands: the list keeps its memos meanwhile and shows these instead.
enum class FlightMemoDeletion { idle, running, refused };

// The deletion of the signed-in user's memos; back to idle with another user.
inline constexpr StateProvider<FlightMemoDeletion> flightMemoDeletionProvider{[](Ref ref) {
                                                                                  (void)ref.watch(loginUserProvider);
                                                                                  return FlightMemoDeletion::idle;
                                                                              },
                                                                              ProviderLifetime::autoDispose};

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
    // base; nothing where currentFlightMemoOf gives nothing.
    [[nodiscard]] std::optional<ApiFlightMemo> getCurrentFlightMemo() const;
    // Deletes the memos on the server. The memos stay as they are meanwhile; flightMemoDeletionProvider runs,
    // and ends refused when the server refused. An accepted deletion pulls the change list and then reads the
    // local memos again, whatever the pull gave. True when the server accepted the deletion.
    QCoro::Task<bool> deleteFlightMemos(QList<qint64> ids);
    // Reads the local memos again, keeping the value meanwhile.
    QCoro::Task<> reload();
    // The pulls whose changes the value holds: those that had landed when it was read (FlightMemoPulls).
    [[nodiscard]] quint64 pullsShown() const { return _pullsShown; }

private:
    Ref _ref;
    std::shared_ptr<Location> _base;
    quint64 _generation = 0;
    quint64 _pullsShown = 0;
};

// Disposed with its last listener.
inline constexpr NotifierProvider<FlightMemosNotifier> flightMemosNotifierProvider{
    &flight_memo_detail::buildFlightMemos, ProviderLifetime::autoDispose};

// Today's memo: the stored one dated today, else a new memo of the base dated today. Nothing without a base,
// and, while no stored memo is today's, for a base without speed or position.
[[nodiscard]] std::optional<ApiFlightMemo> currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored,
                                                               const std::shared_ptr<Location> &base,
                                                               const Clock &clock);

} // namespace hv
