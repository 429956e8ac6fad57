#include "model/local_db/local_db_updater.h"

#include <atomic>
#include <exception>
#include <optional>
#include <utility>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/address_update.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/map_tile_prefetch.h"
#include "model/local_db/pulled_changes.h"
#include "model/local_db/update_run.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "state/change_announcements.h"
#include "state/change_list_gate.h"
#include "state/detach.h"
#include "state/local_db_run_lock.h"
#include "state/local_db_update_flags.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using detail::UpdateRun;
using LocalDbUpdaterRunPtr = std::shared_ptr<UpdateRun>;

// The change 2025-06-23 from which the town and block levels are asked for until the block clean-up has
// run once.
constexpr QStringView kBeforeBlockCleanup = u"2025-06-23 00:00:00.000";

// One kind's changes in one transaction: the records put, then the deleted ids removed in the reply's
// order (an id naming no record is passed over). Emptied first when the whole list was asked for again.
template <class R>
void localDbUpdaterApplyChanges(WriteTxn &txn, const Schema<R> *schema, QList<std::shared_ptr<R>> records,
                                QList<qint64> deletedIds, bool emptyFirst)
{
    WriteCollection<R> collection = txn.collection(*schema);
    if (emptyFirst) {
        collection.clear();
    }
    collection.putAll(records);
    collection.deleteAll(deletedIds);
}

// One kind's step: the change list since the stored change time, stored with passes over every stored owner;
// the change time moves only when those have ended.
template <class Kind>
QCoro::Task<> fetchKind(LocalDbUpdaterRunPtr run)
{
    // Another puller of the kind may be on its way; its reply and change time come first.
    const std::shared_ptr<ChangeListGate> gate = run->scope().read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(Kind::kChangeTimeKey);
    const std::optional<QString> updatedAt = Kind::kUpdateFallsBackAMonth
                                                 ? std::optional<QString>(run->latestUpdatedAt(Kind::kChangeTimeKey))
                                                 : turn.storedChangeTime();
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    QCoro::Task<> pulling = pullForEveryOwner<Kind>(run->container, run->database, token, std::move(turn), updatedAt,
                                                    PulledListTarget::storedRecords);
    co_await std::move(pulling);
    run->raise(Kind::kDoneFlag);
}

// Through the container: the run may outlive its notifier, whose Ref then throws.
QCoro::Task<> fetchMapFromFlightMemo(LocalDbUpdaterRunPtr run)
{
    if (!run->container) {
        co_return;
    }
    // Held for the whole call: the provider lets it go with its container.
    const std::shared_ptr<MapTilePrefetch> prefetch = run->container->read(mapTilePrefetchProvider);
    QCoro::Task<> fetching = prefetch->fetchMapFromFlightMemo(run->container);
    co_await fetching;
}

QCoro::Task<> fetchFlightMemo(LocalDbUpdaterRunPtr run)
{
    // Held here: the service is disposed with its last user.
    const std::shared_ptr<FlightMemosService> service = run->scope().read(flightMemosServiceProvider);
    const bool synced = co_await service->sync();
    if (!synced) {
        throw LocalDbStepError(u"failed: fetch flight memo"_s);
    }
    // sync has announced the memos when it changed them.
    detach(fetchMapFromFlightMemo(run));
    run->raise(&SetupLocalDbState::didSetupFlightMemo);
}

// The bases' apply, started without waiting. An open account-attribute form keeps its choice: its lists
// come from the server, and it does not watch the bases' announcement.
QCoro::Task<> applyLocations(LocalDbUpdaterRunPtr run, ApiLocation reply)
{
    try {
        if (!run->mounted()) {
            co_return;
        }
        const QList<std::shared_ptr<Location>> records = listOf(reply.locations);
        const QList<qint64> deletedIds = listOf(reply.deletedIds);
        co_await run->database->write(&localDbUpdaterApplyChanges<Location>, &locationSchema(), records, deletedIds,
                                      false);
        const QString changeTime = reply.latestUpdatedAt.value_or(QString());
        co_await SharedPreference::setString(PreferenceKey::kLocationUpdatedAt, changeTime);
        if ((!records.isEmpty() || !deletedIds.isEmpty()) && run->container) {
            announceChange(*run->container, locationsChangedProvider);
        }
    } catch (...) {
        log.error(std::current_exception());
    }
}

QCoro::Task<> applyLocationGroups(LocalDbUpdaterRunPtr run, ApiLocationGroup reply, bool wholeList)
{
    try {
        const QList<std::shared_ptr<LocationGroup>> records = listOf(reply.locationGroups);
        const QList<qint64> deletedIds = listOf(reply.deletedIds);
        co_await run->database->write(&localDbUpdaterApplyChanges<LocationGroup>, &locationGroupSchema(), records,
                                      deletedIds, wholeList);
        const QString changeTime = reply.latestUpdatedAt.value_or(QString());
        co_await SharedPreference::setString(PreferenceKey::kLocationGroupUpdatedAt, changeTime);
        if ((!records.isEmpty() || !deletedIds.isEmpty()) && run->container) {
            announceChange(*run->container, locationGroupsChangedProvider);
        }
    } catch (...) {
        log.error(std::current_exception());
    }
}

QCoro::Task<> fetchLocationGroups(LocalDbUpdaterRunPtr run, std::optional<QString> updatedAt)
{
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<LocationGroupRepository> repository = run->scope().read(locationGroupRepositoryProvider);
    const Result<ApiLocationGroup> result = co_await repository->fetchLocationGroupsDiff(updatedAt, token);
    if (std::optional<ApiLocationGroup> reply = changeListReply(result)) {
        run->startedApplies.push_back(applyLocationGroups(run, std::move(*reply), !updatedAt.has_value()));
    }
}

QCoro::Task<> fetchSettings(LocalDbUpdaterRunPtr run)
{
    const std::optional<QString> locationsSince = run->latestUpdatedAt(PreferenceKey::kLocationUpdatedAt);
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<LocationRepository> locations = run->scope().read(locationRepositoryProvider);
    const Result<ApiLocation> locationResult = co_await locations->fetchLocationsDiff(locationsSince, token);
    bool locationsChanged = false;
    if (std::optional<ApiLocation> reply = changeListReply(locationResult)) {
        locationsChanged = !listOf(reply->locations).isEmpty() || !listOf(reply->deletedIds).isEmpty();
        run->startedApplies.push_back(applyLocations(run, std::move(*reply)));
    }

    // Changed bases may regroup anything: then every group is asked for again.
    std::optional<QString> groupsSince;
    if (!locationsChanged) {
        groupsSince = run->latestUpdatedAt(PreferenceKey::kLocationGroupUpdatedAt);
    }
    co_await fetchLocationGroups(run, groupsSince);

    // Held here: the service is disposed with its last user.
    const std::shared_ptr<EmergencyUsersService> users = run->scope().read(emergencyUsersServiceProvider);
    const bool synced = co_await users->sync();
    if (!synced) {
        throw LocalDbStepError(u"failed: fetch emergency user"_s);
    }
    run->raise(&SetupLocalDbState::didSetupSettings);
}

// Until the block clean-up has once completed, the town and block levels are asked for from a fixed day.
QCoro::Task<> resetUpdateTimesIfCleanupIncomplete()
{
    if (SharedPreference::getBool(PreferenceKey::kCleanupOldBlock1Id)) {
        co_return;
    }
    const QString since = kBeforeBlockCleanup.toString();
    co_await SharedPreference::setString(PreferenceKey::kBlock1UpdatedAt, since);
    co_await SharedPreference::setString(PreferenceKey::kTown2UpdatedAt, since);
    co_await SharedPreference::setString(PreferenceKey::kTown1UpdatedAt, since);
}

QCoro::Task<> fetchEverything(LocalDbUpdaterRunPtr run)
{
    SideBySide steps;
    steps.add(fetchKind<RendezvousPointPull>(run));
    steps.add(fetchFlightMemo(run));
    steps.add(fetchKind<CautionPull>(run));
    steps.add(fetchSettings(run));
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    QCoro::Task<> all = SideBySide::awaitAll(std::move(steps));
    co_await std::move(all);
    if (run->scope().read(isValidAddressUpdateProvider)) {
        AddressUpdate address(run);
        co_await address.fetchAddress();
    }
}

// One run while holding the run lock. Fails only when the database cannot be opened; every other failure
// ends in hasError and the log.
QCoro::Task<> performRun(LocalDbUpdaterRunPtr run)
{
    std::shared_ptr<LocalDb> database = co_await run->scope().future(isarProvider);
    run->database = std::move(database);
    const QDateTime startedAt = run->scope().clock().now();
    try {
        co_await SharedPreference::setLocalDbUpdatedAt(startedAt);
        co_await resetUpdateTimesIfCleanupIncomplete();
        co_await fetchEverything(run);
    } catch (...) {
        run->raise(&SetupLocalDbState::hasError);
        log.error(u"fetch diff error: "_s + exceptionText(std::current_exception()));
    }
    // The applies started without waiting end within the run, so the next run never meets them.
    std::vector<QCoro::Task<>> applies = std::exchange(run->startedApplies, {});
    for (QCoro::Task<> &apply : applies) {
        co_await std::move(apply);
    }
}

// The turn is an argument so that it stays in the frame until the run has ended.
QCoro::Task<> runPeriodic(LocalDbUpdaterRunPtr run, [[maybe_unused]] LocalDbRunGuard turn)
{
    co_await performRun(run);
}

QCoro::Task<> runManual(LocalDbUpdaterRunPtr run, std::shared_ptr<LocalDbRunLock> lock)
{
    if (!SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb)) {
        // Nothing to update: the database was never filled.
        run->raise(&SetupLocalDbState::hasError);
        co_return;
    }
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const CancellationToken token = run->cancelToken;
    const std::shared_ptr<std::atomic_bool> cancelFlag = run->isCancelled;
    const LocalDbRunGuard turn = co_await lock->acquire(token, cancelFlag);
    // Cancelled while waiting: nothing runs.
    if (run->cancelled()) {
        co_return;
    }
    try {
        co_await performRun(run);
    } catch (...) {
        run->raise(&SetupLocalDbState::hasError);
        log.error(u"fetch diff error: "_s + exceptionText(std::current_exception()));
    }
    if (!run->mounted() || run->hasError || run->cancelled()) {
        co_return;
    }
    run->raise(&SetupLocalDbState::didSetupAllData);
    detach(SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true));
}

} // namespace

LocalDbUpdater::LocalDbUpdater(Ref ref) : UpdateLocalDbNotifier(std::move(ref)) {}

LocalDbUpdater::~LocalDbUpdater() = default;

std::shared_ptr<UpdateRun> LocalDbUpdater::newRun()
{
    auto run = std::make_shared<UpdateRun>();
    run->container = &ref().container();
    run->notifier = this;
    return run;
}

QCoro::Task<> LocalDbUpdater::fetchLocalDb()
{
    if (!SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb)) {
        return nothingToDo();
    }
    const std::shared_ptr<LocalDbRunLock> lock = ref().read(localDbRunLockProvider);
    LocalDbUpdaterRunPtr run = newRun();
    // Taken and tested at once, before anything waits: a second call during a run returns here.
    LocalDbRunGuard turn = lock->tryAcquire(run->cancelToken, run->isCancelled);
    if (!turn.ownsTurn()) {
        return nothingToDo();
    }
    _current = run;
    return runPeriodic(std::move(run), std::move(turn));
}

QCoro::Task<> LocalDbUpdater::updateLocalDb()
{
    const std::shared_ptr<LocalDbRunLock> lock = ref().read(localDbRunLockProvider);
    LocalDbUpdaterRunPtr run = newRun();
    _current = run;
    return runManual(std::move(run), lock);
}

void LocalDbUpdater::cancel()
{
    if (const LocalDbUpdaterRunPtr run = _current.lock()) {
        run->isCancelled->store(true);
        run->cancelToken.cancel();
    }
}

} // namespace hv
