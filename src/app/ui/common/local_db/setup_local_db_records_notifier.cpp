#include "ui/common/local_db/setup_local_db_steps_notifier.h"

using namespace Qt::StringLiterals;

namespace hv::setup_steps {

QCoro::Task<> fetchRendezvousPoints(RunPtr run, ChangeListPull turn)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<RendezvousPointRepository> repository = run->scope().read(rendezvousPointRepositoryProvider);
    const Result<ApiRendezvousPoints> result = co_await repository->fetchRendezvousPointsDiff(kWholeList, token);
    if (const std::optional<ApiRendezvousPoints> reply = changeListReply(result)) {
        co_await run->database->write(&putRecords<RendezvousPoint>, &rendezvousPointSchema(),
                                      reply->rendezvousPoints.list());
        co_await RendezvousPointImageDictionary::fetchRendezvousPointImages(run->scope(), token);
        co_await RendezvousPointFileDictionary::fetchRendezvousPointFiles(run->scope(), token);
        // A cancelled run leaves its attachments unfinished: its change time is not stored.
        if (!run->cancelled()) {
            co_await turn.advance(reply->latestUpdatedAt);
        }
    }
    run->raise(&SetupLocalDbState::didSetupRendezvousPoint);
}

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

QCoro::Task<> fetchCaution(RunPtr run, ChangeListPull turn)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<CautionRepository> repository = run->scope().read(cautionRepositoryProvider);
    const Result<ApiCautions> result = co_await repository->fetchCautionsDiff(kWholeList, token);
    if (const std::optional<ApiCautions> reply = changeListReply(result)) {
        co_await run->database->write(&putRecords<Caution>, &cautionSchema(), reply->cautions.list());
        co_await CautionImageDictionary::fetchCautionImages(run->scope(), token);
        co_await CautionFileDictionary::fetchCautionFiles(run->scope(), token);
        if (!run->cancelled()) {
            co_await turn.advance(reply->latestUpdatedAt);
        }
        run->scope().invalidate(cautionsProvider);
    }
    run->raise(&SetupLocalDbState::didSetupCautions);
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
