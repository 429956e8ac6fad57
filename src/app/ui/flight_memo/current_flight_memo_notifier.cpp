#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <stdexcept>
#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "model/local_db/flight_memos_service.h"
#include "model/repository/flight_memo_repository.h"
#include "state/change_announcements.h"
#include "state/detach.h"
#include "state/fifo_lock.h"
#include "state/provider_container.h"
#include "ui/common/provider/login_user_notifier.h"

namespace hv {

namespace {

// Whether the stored memos have a value: today's memo is made again only when this flips, not on a reload.
inline constexpr Provider<bool> flightMemosHaveValueProvider{
    [](Ref ref) { return ref.watch(flightMemosNotifierProvider).hasValue(); }, ProviderLifetime::autoDispose};

ApiFlightMemo apiMemoOf(const FlightMemo &memo)
{
    return {.flightMemoId = memo.flightMemoId,
            .location = memo.location,
            .takeoffDate = memo.takeoffDate,
            .remarks = memo.remarks,
            .destinations = memo.destinations};
}

// Through the container: the notifier that started it may be gone.
QCoro::Task<> syncFlightMemos(QPointer<ProviderContainer> container)
{
    if (!container) {
        co_return;
    }
    const std::shared_ptr<FlightMemosService> service = container->read(flightMemosServiceProvider);
    const bool synced = co_await service->sync();
    if (!synced) {
        log.info(QStringLiteral("flight memo sync after a change failed"));
    }
}

void reportSaveFailure(const QPointer<ProviderContainer> &container)
{
    if (container) {
        container->set(flightMemoSaveFailureProvider, container->read(flightMemoSaveFailureProvider) + 1);
    }
}

} // namespace

// The saves of one notifier's memo, one at a time, and the id the server gave it, for a save whose notifier
// has gone before its turn.
struct flight_memo_detail::FlightMemoSaves {
    FifoLock lock;
    std::optional<qint64> savedId;

    static QCoro::Task<> save(QPointer<CurrentFlightMemoNotifier> self, std::shared_ptr<FlightMemoSaves> saves,
                              std::shared_ptr<FlightMemoRepository> repository, QPointer<ProviderContainer> container,
                              ApiFlightMemo requested);
};

QCoro::Task<> flight_memo_detail::FlightMemoSaves::save(QPointer<CurrentFlightMemoNotifier> self,
                                                        std::shared_ptr<FlightMemoSaves> saves,
                                                        std::shared_ptr<FlightMemoRepository> repository,
                                                        QPointer<ProviderContainer> container, ApiFlightMemo requested)
{
    const FifoGuard turn = co_await saves->lock.acquire();
    ApiFlightMemo sent = self ? self->state() : std::move(requested);
    if (!sent.flightMemoId) {
        sent.flightMemoId = saves->savedId;
    }
    std::optional<Result<FlightMemo>> result;
    try {
        if (sent.flightMemoId) {
            Result<FlightMemo> reply = co_await repository->modifyFlightMemo(sent);
            result.emplace(std::move(reply));
        } else {
            Result<FlightMemo> reply = co_await repository->addFlightMemo(sent);
            result.emplace(std::move(reply));
        }
    } catch (const std::exception &error) {
        // A reply that does not decode: the memo is not known to be saved.
        log.error(error);
        reportSaveFailure(container);
        co_return;
    }
    if (result->isFailure()) {
        if (result->exception()->kind() != TransportErrorKind::cancelled) {
            reportSaveFailure(container);
        }
        co_return;
    }
    const ApiFlightMemo stored = apiMemoOf(result->value());
    saves->savedId = stored.flightMemoId;
    if (self) {
        self->saved(sent, stored);
    }
    detach(syncFlightMemos(container));
}

std::unique_ptr<FlightMemosNotifier> flight_memo_detail::buildFlightMemos(Ref ref)
{
    const std::shared_ptr<User> user = ref.watch(loginUserProvider);
    std::shared_ptr<Location> base = user ? user->location() : nullptr;
    auto notifier = std::make_unique<FlightMemosNotifier>(ref, std::move(base));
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
    if (!_base) {
        setState(state().failed(std::make_exception_ptr(std::runtime_error("the user has no base"))));
        return;
    }
    detach(reload());
}

FlightMemosNotifier::~FlightMemosNotifier() = default;

ApiFlightMemo FlightMemosNotifier::getCurrentFlightMemo() const
{
    return currentFlightMemoOf(state().value(), _base, _ref.clock());
}

QCoro::Task<> FlightMemosNotifier::reload()
{
    if (!_base || !_ref.mounted()) {
        co_return;
    }
    const QPointer<FlightMemosNotifier> self(this);
    const quint64 generation = ++_generation;
    setState(state().reloading());
    const std::shared_ptr<FlightMemosService> service = _ref.read(flightMemosServiceProvider);
    const qint64 locationId = _base->locationId;
    try {
        ApiFlightMemos memos = co_await service->fetch(locationId);
        if (self && generation == _generation) {
            setState(AsyncValue<ApiFlightMemos>::data(std::move(memos)));
        }
    } catch (...) {
        if (self && generation == _generation) {
            setState(state().failed(std::current_exception()));
        }
    }
}

QCoro::Task<> FlightMemosNotifier::deleteFlightMemos(QList<qint64> ids)
{
    if (!_ref.mounted()) {
        co_return;
    }
    const QPointer<FlightMemosNotifier> self(this);
    const QPointer<ProviderContainer> container(&_ref.container());
    ++_generation;
    // Fresh: the list shows the spinner, not the memos being deleted.
    setState(AsyncValue<ApiFlightMemos>());
    const std::shared_ptr<FlightMemoRepository> repository = _ref.read(flightMemoRepositoryProvider);
    const Result<void> result = co_await repository->deleteFlightMemos(ids);
    if (!self) {
        co_return;
    }
    if (result.isFailure()) {
        setState(state().failed(std::make_exception_ptr(*result.exception())));
        co_return;
    }
    try {
        co_await syncFlightMemos(container);
    } catch (const std::exception &error) {
        log.error(error);
    }
    // Also when the pull failed or brought nothing: the list never stays a spinner.
    if (self) {
        co_await reload();
    }
}

ApiFlightMemo currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored, const std::shared_ptr<Location> &base,
                                  const Clock &clock)
{
    if (!base) {
        throw std::runtime_error("no flight memo without a base");
    }
    if (stored) {
        if (const std::optional<FlightMemo> today = stored->currentFlightMemo(clock)) {
            return apiMemoOf(*today);
        }
    }
    if (!base->flightSpeed || !base->latitude || !base->longitude) {
        throw std::runtime_error("the base has no speed or position for a new flight memo");
    }
    return ApiFlightMemo::today({.locationId = base->locationId,
                                 .locationName = base->locationName,
                                 .flightSpeed = *base->flightSpeed,
                                 .latitude = *base->latitude,
                                 .longitude = *base->longitude},
                                clock);
}

std::unique_ptr<CurrentFlightMemoNotifier> flight_memo_detail::buildCurrentFlightMemo(Ref ref)
{
    (void)ref.watch(flightMemosHaveValueProvider);
    ApiFlightMemo memo = ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(memo));
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, ApiFlightMemo initial)
    : Notifier(initial), _ref(std::move(ref)), _initial(std::move(initial)),
      _saves(std::make_shared<flight_memo_detail::FlightMemoSaves>())
{}

CurrentFlightMemoNotifier::~CurrentFlightMemoNotifier() = default;

bool CurrentFlightMemoNotifier::addDestinationToLast(const RendezvousPoint &point)
{
    if (!point.latitude || !point.longitude) {
        return false;
    }
    return addDestinationToLastCommon(point.rendezvousPointName.value_or(Destination{}.rendezvousPointName),
                                      *point.latitude, *point.longitude);
}

bool CurrentFlightMemoNotifier::addDestinationToLastCommon(const QString &name, double latitude, double longitude)
{
    const qsizetype entries = state().destinations.size();
    if (entries + 1 > kMaxFlightMemoEntries) {
        return false;
    }
    updateDestinationCommon(entries, name, latitude, longitude);
    return true;
}

void CurrentFlightMemoNotifier::updateDestination(qsizetype index, const RendezvousPoint &point)
{
    if (!point.latitude || !point.longitude) {
        return;
    }
    updateDestinationCommon(index, point.rendezvousPointName.value_or(Destination{}.rendezvousPointName),
                            *point.latitude, *point.longitude);
}

void CurrentFlightMemoNotifier::updateDestinationCommon(qsizetype index, const QString &name, double latitude,
                                                        double longitude)
{
    QList<Destination> destinations = state().destinations.list();
    if (index < 0 || index > destinations.size()) {
        return;
    }
    const Destination entry{.rendezvousPointName = name, .latitude = latitude, .longitude = longitude};
    if (index == destinations.size()) {
        destinations.append(entry);
    } else {
        destinations[index] = entry;
    }
    setState(state().copyWith(&ApiFlightMemo::destinations, ConstList<Destination>(destinations)));
}

void CurrentFlightMemoNotifier::remove(qsizetype index)
{
    QList<Destination> destinations = state().destinations.list();
    if (index < 0 || index >= destinations.size()) {
        return;
    }
    destinations.removeAt(index);
    setState(state().copyWith(&ApiFlightMemo::destinations, ConstList<Destination>(destinations)));
}

void CurrentFlightMemoNotifier::updateRemark(const QString &text)
{
    setState(state().copyWith(&ApiFlightMemo::remarks, text));
}

QCoro::Task<> CurrentFlightMemoNotifier::updateFlightMemo()
{
    if (!_ref.mounted()) {
        return nothingToDo();
    }
    return flight_memo_detail::FlightMemoSaves::save(this, _saves, _ref.read(flightMemoRepositoryProvider),
                                                     &_ref.container(), state());
}

void CurrentFlightMemoNotifier::saved(const ApiFlightMemo &sent, const ApiFlightMemo &stored)
{
    _initial = stored;
    if (state() == sent) {
        setState(stored);
    } else {
        setState(state().copyWith(&ApiFlightMemo::flightMemoId, stored.flightMemoId));
    }
}

void CurrentFlightMemoNotifier::canceled()
{
    setState(_initial);
}

} // namespace hv
