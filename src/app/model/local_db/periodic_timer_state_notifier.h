#pragma once

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/clock.h"
#include "state/provider.h"

namespace hv {

// The ten-minute refresh of the local database. Each tick starts the incremental update when the program
// is online, an online session holds a token, the last update started at least 8 whole minutes ago (or
// never) and the manual update dialog is closed. The state tells whether the timer runs.
//
// It follows the session: an online login starts it, a logout cancels it, and an offline login leaves it
// as it is. Start-up starts it once the first frame is shown.
class PeriodicTimerStateNotifier final : public Notifier<bool>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PeriodicTimerStateNotifier)

public:
    static constexpr std::chrono::seconds kPeriod{600};
    static constexpr qint64 kMinimumMinutesBetweenUpdates = 8;

    // Listens to the session from now on.
    explicit PeriodicTimerStateNotifier(Ref ref);
    ~PeriodicTimerStateNotifier() override;

    // Starts the timer on the container's clock unless it runs; the first tick comes one period later.
    QCoro::Task<> execute();
    QCoro::Task<> cancel();
    // One tick: the four checks in order, then the update, started without waiting.
    QCoro::Task<> fetchLocalDB();

private:
    bool _checkConnected() const;
    static bool _checkAuthorized();
    bool _checkTimeDifference() const;
    bool _isNotDisplayingUpdateLocalDbPage() const;

    Ref _ref;
    std::unique_ptr<ClockTimer> _timer;
};

// Lives for the whole run.
inline constexpr NotifierProvider<PeriodicTimerStateNotifier> periodicTimerStateProvider;

} // namespace hv
