#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <stdexcept>
#include <utility>

#include "model/local_db/flight_memos_service.h"
#include "ui/common/provider/login_user_notifier.h"

namespace hv {

namespace {

// Whether the stored memos have been read, successfully or not: the current memo is made again only then.
inline constexpr Provider<int> storedFlightMemosStageProvider{
    [](Ref ref) {
        const AsyncValue<ApiFlightMemos> stored = ref.watch(storedFlightMemosProvider);
        return stored.hasValue() ? 1 : (stored.hasError() ? 2 : 0);
    },
    ProviderLifetime::autoDispose};

} // namespace

QCoro::Task<ApiFlightMemos> flight_memo_detail::buildStoredFlightMemos(Ref ref)
{
    const std::shared_ptr<User> user = ref.watch(loginUserProvider);
    const std::shared_ptr<Location> base = user ? user->location() : nullptr;
    if (!base) {
        throw std::runtime_error("the user has no base");
    }
    const std::shared_ptr<FlightMemosService> service = ref.read(flightMemosServiceProvider);
    const qint64 locationId = base->locationId;
    QCoro::Task<ApiFlightMemos> fetching = service->fetch(locationId);
    ApiFlightMemos memos = co_await fetching;
    co_return memos;
}

ApiFlightMemo currentFlightMemoOf(const std::optional<ApiFlightMemos> &stored, const std::shared_ptr<Location> &base,
                                  const Clock &clock)
{
    if (!base) {
        throw std::runtime_error("no flight memo without a base");
    }
    if (stored) {
        if (const std::optional<FlightMemo> today = stored->currentFlightMemo(clock)) {
            return {.flightMemoId = today->flightMemoId,
                    .location = today->location,
                    .takeoffDate = today->takeoffDate,
                    .remarks = today->remarks,
                    .destinations = today->destinations};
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
    (void)ref.watch(storedFlightMemosStageProvider);
    const AsyncValue<ApiFlightMemos> stored = ref.read(storedFlightMemosProvider);
    const std::shared_ptr<User> user = ref.read(loginUserProvider);
    ApiFlightMemo memo = currentFlightMemoOf(stored.value(), user ? user->location() : nullptr, ref.clock());
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(memo));
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, ApiFlightMemo initial)
    : Notifier(initial), _ref(std::move(ref)), _initial(std::move(initial))
{}

CurrentFlightMemoNotifier::~CurrentFlightMemoNotifier() = default;

bool CurrentFlightMemoNotifier::addDestinationToLastCommon(const QString &name, double latitude, double longitude)
{
    const qsizetype entries = state().destinations.size();
    if (entries + 1 > kMaxFlightMemoEntries) {
        return false;
    }
    updateDestinationCommon(entries, name, latitude, longitude);
    return true;
}

void CurrentFlightMemoNotifier::updateDestinationCommon(qsizetype index, const QString &name, double latitude,
                                                        double longitude)
{
    QList<Destination> destinations = state().destinations.list();
    const Destination entry{.rendezvousPointName = name, .latitude = latitude, .longitude = longitude};
    if (index == destinations.size()) {
        destinations.append(entry);
    } else {
        destinations[index] = entry;
    }
    setState(state().copyWith(&ApiFlightMemo::destinations, ConstList<Destination>(destinations)));
}

QCoro::Task<> CurrentFlightMemoNotifier::updateFlightMemo()
{
    co_return;
}

void CurrentFlightMemoNotifier::canceled()
{
    setState(_initial);
}

} // namespace hv
