/*
 * Holds the stored memos of the user's base as an async value and deletes memos on the server. The
 * value comes from the local database through reload(), which runs at the start, on each change
 * announcement and after an accepted deletion. A deletion asks the server first, then syncs the
 * local store, then reloads, and reports its progress through a provider of its own. These
 * coroutines can outlive the notifier, so after a wait they check `self` before they use a member.
 */
#include "ui/flight_memo/flight_memos_notifier.h"

#include <stdexcept>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/local_db/flight_memos_service.h"
#include "model/repository/flight_memo_repository.h"
#include "state/change_announcements.h"
#include "state/detach.h"
#include "state/provider_container.h"
#include "state/work_before_end.h"

namespace hv {

namespace flight_memo_detail {

ApiFlightMemo apiMemoOf(const FlightMemo &memo)
{
    return {.flightMemoId = memo.flightMemoId,
            .location = memo.location,
            .takeoffDate = memo.takeoffDate,
            .remarks = memo.remarks,
            .destinations = memo.destinations};
}

// Through the container: the notifier that started it may be gone.
QCoro::Task<bool> syncFlightMemos(QPointer<ProviderContainer> container)
{
    if (!container) {
        co_return false;
    }
    const std::shared_ptr<FlightMemosService> service = container->read(flightMemosServiceProvider);
    // The window's close lets the store take what a change wrote, so that the next start shows it.
    const std::shared_ptr<WorkBeforeEnd> work = container->read(workBeforeEndProvider);
    QCoro::Task<bool> syncing = work->track(service->sync());
    const bool synced = co_await std::move(syncing);
    // A failed pull is logged and handed on as false, not thrown: the change on the server stands,
    // and only the local copy lags behind.
    if (!synced) {
        log.info(QStringLiteral("flight memo sync after a change failed"));
    }
    co_return synced;
}

} // namespace flight_memo_detail

std::unique_ptr<FlightMemosNotifier> flight_memo_detail::buildFlightMemos(Ref ref)
{
    const std::shared_ptr<User> user = ref.watch(loginUserProvider);
    std::shared_ptr<Location> base = user ? user->location() : nullptr;
    auto notifier = std::make_unique<FlightMemosNotifier>(ref, std::move(base));
    // The listener holds a QPointer, so an announcement that arrives once the notifier is gone
    // does nothing.
    const QPointer<FlightMemosNotifier> self(notifier.get());
    ref.listen(flightMemosChangedProvider, [self](quint64, quint64) {
        if (self) {
            detach(self->reload());
        }
    });
    return notifier;
}

FlightMemosNotifier::FlightMemosNotifier(Ref ref, std::shared_ptr<Location> base)
    : Notifier(AsyncValue<ApiFlightMemos>()), _ref(std::move(ref)), _base(std::move(base))
{
    // Without a base there is nothing to read. The error stays, since reload() returns at once for
    // a null base, also when an announcement calls it.
    if (!_base) {
        setState(state().failed(std::make_exception_ptr(std::runtime_error("the user has no base"))));
        return;
    }
    detach(reload());
}

FlightMemosNotifier::~FlightMemosNotifier() = default;

std::optional<ApiFlightMemo> FlightMemosNotifier::getCurrentFlightMemo() const
{
    // Before the first read has ended there is no stored value to look in, so this can give a new
    // memo of the base although one for today is in the database.
    return currentFlightMemoOf(state().value(), _base, _ref.clock());
}

QCoro::Task<> FlightMemosNotifier::reload()
{
    if (!_base || !_ref.mounted()) {
        co_return;
    }
    const QPointer<FlightMemosNotifier> self(this);
    // Each run takes the next number, and only the run with the latest number may set the state.
    // If run 2 starts while run 1 is still reading, the result of run 1 is dropped, even when it
    // arrives last.
    const quint64 generation = ++_generation;
    setState(state().reloading());
    const std::shared_ptr<FlightMemosService> service = _ref.read(flightMemosServiceProvider);
    const qint64 locationId = _base->locationId;
    // Taken before the read: a pull that lands meanwhile may or may not be in it.
    const quint64 landed = _ref.read(flightMemoPullsProvider)->landed;
    try {
        ApiFlightMemos memos = co_await service->fetch(locationId);
        // `self` is tested first, since _generation is a member and cannot be read once the
        // notifier is gone.
        if (self && generation == _generation) {
            // Set before the state, so that a listener woken by the new value already finds the
            // count that belongs to it. If 3 pulls had landed at the start and a fourth lands
            // during the read, this says 3.
            _pullsShown = landed;
            setState(AsyncValue<ApiFlightMemos>::data(std::move(memos)));
        }
    } catch (...) {
        if (self && generation == _generation) {
            setState(state().failed(std::current_exception()));
        }
    }
}

// The ids are taken by value, so that they live in the coroutine for as long as it waits.
QCoro::Task<bool> FlightMemosNotifier::deleteFlightMemos(QList<qint64> ids)
{
    if (!_ref.mounted()) {
        co_return false;
    }
    const QPointer<FlightMemosNotifier> self(this);
    const QPointer<ProviderContainer> container(&_ref.container());
    // The memos stay: today's memo is made from them, and a deletion is no reason to make it again.
    _ref.set(flightMemoDeletionProvider, FlightMemoDeletion::running);
    const std::shared_ptr<FlightMemoRepository> repository = _ref.read(flightMemoRepositoryProvider);
    const Result<void> result = co_await repository->deleteFlightMemos(ids);
    // The server has answered, but there is no notifier left to update: the caller still learns
    // the outcome, and no provider is touched.
    if (!self || !_ref.mounted()) {
        co_return !result.isFailure();
    }
    if (result.isFailure()) {
        _ref.set(flightMemoDeletionProvider, FlightMemoDeletion::refused);
        co_return false;
    }
    // The server has accepted the deletion by now, so a std::exception from the sync is logged and
    // the result stays true.
    try {
        (void)co_await flight_memo_detail::syncFlightMemos(container);
    } catch (const std::exception &error) {
        log.error(error);
    }
    // Also when the pull failed or brought nothing: the list never stays a spinner.
    if (self && _ref.mounted()) {
        co_await reload();
    }
    // Checked again because reload() waits too. Idle is set last, so that the running state covers
    // the sync and the new read as well.
    if (self && _ref.mounted()) {
        _ref.set(flightMemoDeletionProvider, FlightMemoDeletion::idle);
    }
    co_return true;
}

std::optional<ApiFlightMemo> currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored,
                                                 const std::shared_ptr<Location> &base, const Clock &clock)
{
    if (!base) {
        return std::nullopt;
    }
    // A stored memo of today wins even when the base lacks a speed or a position; those are needed
    // only to make a new memo. The test below also allows the optionals to be dereferenced after
    // it.
    if (stored) {
        if (const std::optional<FlightMemo> today = stored->currentFlightMemo(clock)) {
            return flight_memo_detail::apiMemoOf(*today);
        }
    }
    if (!base->flightSpeed || !base->latitude || !base->longitude) {
        return std::nullopt;
    }
    return ApiFlightMemo::today({.locationId = base->locationId,
                                 .locationName = base->locationName,
                                 .flightSpeed = *base->flightSpeed,
                                 .latitude = *base->latitude,
                                 .longitude = *base->longitude},
                                clock);
}

} // namespace hv
