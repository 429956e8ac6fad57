#include "ui/common/local_db/setup_local_db_steps_notifier.h"

using namespace Qt::StringLiterals;

namespace hv::setup_steps {

// A cancelled fill leaves its attachments unfinished: its change time is not stored then.
template <class Kind>
QCoro::Task<> fetchKind(RunPtr run, ChangeListPull turn)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    // Into the collection the fill emptied: the list's deleted ids are not used.
    QCoro::Task<> pulling = pullForEveryOwner<Kind>(run->container, run->database, token, std::move(turn), kWholeList,
                                                    PulledListTarget::emptiedCollection);
    co_await std::move(pulling);
    run->raise(Kind::kDoneFlag);
}

template QCoro::Task<> fetchKind<RendezvousPointPull>(RunPtr, ChangeListPull);
template QCoro::Task<> fetchKind<CautionPull>(RunPtr, ChangeListPull);

QCoro::Task<> fetchFlightMemo(RunPtr run, ChangeListPull turn)
{
    // In the turn taken before the clear: no pull of the previous sign-in stores its change time over this.
    const QString everything;
    co_await SharedPreference::setString(turn.key(), everything);
    const std::shared_ptr<FlightMemosService> service = run->scope().read(flightMemosServiceProvider);
    const bool synced = co_await service->syncInTurn(std::move(turn));
    if (!synced) {
        throw LocalDbStepError(u"failed: fetch flight memo"_s);
    }
    run->raise(&SetupLocalDbState::didSetupFlightMemo);
}

QCoro::Task<> fetchSettings(RunPtr run)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<LocationGroupRepository> groups = run->scope().read(locationGroupRepositoryProvider);
    const Result<ApiLocationGroup> groupReply = co_await groups->fetchLocationGroupsDiff(kWholeList, token);
    co_await putWholeList(run, groupReply, &ApiLocationGroup::locationGroups, &locationGroupSchema(),
                          PreferenceKey::kLocationGroupUpdatedAt);

    const std::shared_ptr<LocationRepository> locations = run->scope().read(locationRepositoryProvider);
    const Result<ApiLocation> locationReply = co_await locations->fetchLocationsDiff(kWholeList, token);
    co_await putWholeList(run, locationReply, &ApiLocation::locations, &locationSchema(),
                          PreferenceKey::kLocationUpdatedAt);

    // Held here: the service is disposed with its last user.
    const std::shared_ptr<EmergencyUsersService> users = run->scope().read(emergencyUsersServiceProvider);
    const bool synced = co_await users->sync();
    if (!synced) {
        throw LocalDbStepError(u"failed: fetch emergency user"_s);
    }
    run->raise(&SetupLocalDbState::didSetupSettings);
}

} // namespace hv::setup_steps
