#include "ui/common/local_db/setup_local_db_notifier.h"

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QDir>
#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/constant/storage_names.h"
#include "common/util/date_time_text.h"
#include "common/util/log.h"
#include "model/local_db/address_update.h"
#include "model/local_db/block1_archive_import.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "model/local_db/storage_file_dictionary.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "platform/clock.h"
#include "platform/http/cancellation_token.h"
#include "state/app_directory_provider.h"
#include "state/change_announcements.h"
#include "state/change_list_gate.h"
#include "state/detach.h"
#include "state/local_db_run_lock.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace detail {

// What one fill shares between its steps. The steps hold it, so it outlives the notifier; they reach the
// container, never the notifier's Ref, which throws once the notifier is disposed.
struct SetupRun {
    CancellationToken cancelToken;
    std::shared_ptr<std::atomic_bool> isCancelled = std::make_shared<std::atomic_bool>(false);
    QPointer<ProviderContainer> container;
    QPointer<SetupLocalDbNotifier> notifier;
    std::shared_ptr<LocalDb> database;
    bool started = false;
    bool cancelRequested = false;
    bool hasError = false;

    bool mounted() const { return notifier && notifier->_ref.mounted(); }
    bool cancelled() const { return isCancelled->load(); }

    ProviderContainer &scope() const
    {
        if (!container) {
            throw std::logic_error("the provider container has ended");
        }
        return *container;
    }

    // Raises one flag on a copy of the then-current state, while the notifier is mounted.
    void raise(bool SetupLocalDbState::*flag)
    {
        if (flag == &SetupLocalDbState::hasError) {
            hasError = true;
        }
        if (mounted()) {
            notifier->raise(flag);
        }
    }

    // The fill's catch: seen only while the notifier is mounted.
    void fail(const std::exception_ptr &error)
    {
        if (!mounted()) {
            return;
        }
        raise(&SetupLocalDbState::hasError);
        log.error(u"fetch diff error: "_s + exceptionText(error));
    }
};

} // namespace detail

namespace {

using detail::SetupRun;

// No change time: every request of the fill asks for the whole list.
const std::optional<QString> kWholeList;
using RunPtr = std::shared_ptr<SetupRun>;

template <class R>
void putRecords(WriteTxn &txn, const Schema<R> *schema, const QList<std::shared_ptr<R>> &records)
{
    txn.collection(*schema).putAll(records);
}

void clearEverything(WriteTxn &txn)
{
    txn.clearAll();
}

template <class Reply>
const Reply &pageOrThrow(const Result<Reply> &result)
{
    if (result.isFailure()) {
        throw LocalDbStepError(result.exception()->message());
    }
    return result.value();
}

// One change list into an emptied collection: its records in one transaction, then its change time.
template <class Reply, class R, class Records>
QCoro::Task<> putWholeList(RunPtr run, Result<Reply> result, Records Reply::*records, const Schema<R> *schema,
                           QStringView changeTimeKey)
{
    const std::optional<Reply> reply = changeListReply(result);
    if (!reply) {
        co_return;
    }
    QList<std::shared_ptr<R>> list = listOf(*reply.*records);
    co_await run->database->write(&putRecords<R>, schema, std::move(list));
    const QString changeTime = reply->latestUpdatedAt.value_or(QString());
    co_await SharedPreference::setString(changeTimeKey, changeTime);
}

// Pages 1, 2, ... until a page without nextPage, one transaction per page; no further page once cancelled. A
// row whose code the store refuses is skipped, as the update does.
template <class Page, class R>
QCoro::Task<> putPages(RunPtr run, std::function<QCoro::Task<Result<Page>>(qint64)> fetchPage,
                       ConstList<std::shared_ptr<R>> Page::*records, const Schema<R> *schema)
{
    for (qint64 page = 1;; ++page) {
        const Result<Page> result = co_await fetchPage(page);
        const Page &reply = pageOrThrow(result);
        QList<std::shared_ptr<R>> rows = AddressUpdate::storableTowns((reply.*records).list());
        co_await run->database->write(&putRecords<R>, schema, std::move(rows));
        if (!reply.nextPage.has_value() || run->cancelled()) {
            co_return;
        }
    }
}

QCoro::Task<> fetchAddress(RunPtr run)
{
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    const std::optional<CancellationToken> token = run->cancelToken;
    const std::shared_ptr<PrefecturesRepository> prefectures = run->scope().read(prefecturesRepositoryProvider);
    const Result<ApiPrefectures> prefectureReply = co_await prefectures->fetchPrefecturesDiff(kWholeList, token);
    co_await putWholeList(run, prefectureReply, &ApiPrefectures::prefectures, &prefectureSchema(),
                          PreferenceKey::kPrefectureUpdatedAt);

    const std::shared_ptr<CitiesRepository> cities = run->scope().read(citiesRepositoryProvider);
    const Result<ApiCities> cityReply = co_await cities->fetchCitiesDiff(kWholeList, token);
    co_await putWholeList(run, cityReply, &ApiCities::cities, &citySchema(), PreferenceKey::kCityUpdatedAt);

    // The first town1 page goes out even after a cancel; town2 paging then never starts.
    const std::shared_ptr<Town1sRepository> town1s = run->scope().read(town1sRepositoryProvider);
    const std::function<QCoro::Task<Result<ApiTown1>>(qint64)> town1Page = [town1s](qint64 page) {
        return town1s->fetchTown1s(page);
    };
    co_await putPages(run, town1Page, &ApiTown1::town1s, &town1Schema());
    if (!run->cancelled()) {
        const std::shared_ptr<Town2sRepository> town2s = run->scope().read(town2sRepositoryProvider);
        const std::function<QCoro::Task<Result<ApiTown2>>(qint64)> town2Page = [town2s](qint64 page) {
            return town2s->fetchTown2s(page);
        };
        co_await putPages(run, town2Page, &ApiTown2::town2s, &town2Schema());
    }

    const std::shared_ptr<const std::atomic_bool> cancelled = run->isCancelled;
    const Block1FetchOutcome blocks = co_await fetchBlock1s(run->scope(), run->database, run->cancelToken, cancelled);
    if (blocks == Block1FetchOutcome::noUrl) {
        run->raise(&SetupLocalDbState::hasError);
    }
    run->raise(&SetupLocalDbState::didSetupAddress);
}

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

QCoro::Task<> fetchFlightMemo(RunPtr run)
{
    const QString everything;
    co_await SharedPreference::setString(PreferenceKey::kFlightMemosUpdatedAt, everything);
    const std::shared_ptr<FlightMemosService> service = run->scope().read(flightMemosServiceProvider);
    const bool synced = co_await service->sync();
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

QCoro::Task<> fetchEverything(RunPtr run, ChangeListPull rendezvousPointTurn, ChangeListPull cautionTurn)
{
    co_await fetchAddress(run);

    SideBySide steps;
    steps.add(fetchRendezvousPoints(run, std::move(rendezvousPointTurn)));
    steps.add(fetchFlightMemo(run));
    steps.add(fetchCaution(run, std::move(cautionTurn)));
    steps.add(fetchSettings(run));
    // Named here: GCC 12 may destroy a temporary of a co_await expression twice.
    QCoro::Task<> all = SideBySide::awaitAll(std::move(steps));
    co_await std::move(all);
}

QCoro::Task<> runFill(RunPtr run)
{
    // Held until the run has ended, its cancelled unwinding included.
    LocalDbRunGuard runTurn;
    bool cleared = false;
    try {
        std::shared_ptr<LocalDb> database = co_await run->scope().future(isarProvider);
        run->database = std::move(database);

        // A run of the previous sign-in is stopped first and awaited: its writes must not follow the clear.
        const std::shared_ptr<LocalDbRunLock> lock = run->scope().read(localDbRunLockProvider);
        runTurn = co_await lock->takeOver(run->cancelToken, run->isCancelled);
        // Likewise a change-list pull that is still on its way for these two kinds.
        const std::shared_ptr<ChangeListGate> gate = run->scope().read(changeListGateProvider);
        ChangeListPull rendezvousPointTurn = co_await gate->acquire(PreferenceKey::kRendezvousPointUpdatedAt);
        ChangeListPull cautionTurn = co_await gate->acquire(PreferenceKey::kCautionUpdatedAt);

        const QDateTime startedAt = run->scope().clock().now();
        co_await SharedPreference::setLocalDbUpdatedAt(startedAt);
        // A block pass left pending belongs to the data about to be cleared: its page would be asked of the
        // next query, and a matching pin would finish the pass with its first pages never fetched.
        co_await SharedPreference::setInt(0);
        co_await SharedPreference::setString(PreferenceKey::kBlock1LatestUpdatedAt, QString());
        co_await run->database->write(&clearEverything);
        cleared = true;
        const std::shared_ptr<const Directories> directories = run->scope().read(directoriesProvider);
        QString attachmentFolder = QDir(directories->documents()).filePath(kAttachmentFolderName.toString());
        co_await clearAttachmentFolders(std::move(attachmentFolder));

        co_await fetchEverything(run, std::move(rendezvousPointTurn), std::move(cautionTurn));
    } catch (...) {
        run->fail(std::current_exception());
    }

    if (cleared && run->container) {
        announceChange(*run->container, localDbChangedProvider);
    }
    if (!run->mounted() || run->hasError || run->cancelled()) {
        co_return;
    }
    run->raise(&SetupLocalDbState::didSetupAllData);
    try {
        co_await SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true);
    } catch (...) {
        log.error(std::current_exception());
        co_return;
    }
    if (run->container) {
        run->container->set(shouldSetupLocalDbProvider, false);
    }
}

// The part of a cancel that outlives the notifier: the container lives for the whole run.
QCoro::Task<> forgetSetupAndLogOut(QCoro::Task<> flagWrite, QPointer<ProviderContainer> container)
{
    std::exception_ptr error;
    try {
        co_await std::move(flagWrite);
    } catch (...) { // the session ends all the same
        error = std::current_exception();
    }
    if (container) {
        co_await container->notifier(sessionStateProvider).logout();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace

SetupLocalDbNotifier::SetupLocalDbNotifier(Ref ref)
    : Notifier(SetupLocalDbState{}), _ref(std::move(ref)), _run(std::make_shared<detail::SetupRun>())
{
    _run->container = &_ref.container();
    _run->notifier = this;
}

SetupLocalDbNotifier::~SetupLocalDbNotifier() = default;

void SetupLocalDbNotifier::raise(bool SetupLocalDbState::*flag)
{
    setState(state().copyWith(flag, true));
}

QCoro::Task<> SetupLocalDbNotifier::setupLocalDb()
{
    if (std::exchange(_run->started, true)) {
        return nothingToDo();
    }
    return runFill(_run);
}

void SetupLocalDbNotifier::cancel()
{
    const RunPtr run = _run;
    if (std::exchange(run->cancelRequested, true)) {
        return;
    }
    run->cancelToken.cancel();
    run->isCancelled->store(true);
    // The flag changes at once for every reader; the file follows.
    QCoro::Task<> flagWrite = SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, false);
    if (!_ref.mounted()) {
        detach(std::move(flagWrite));
        return;
    }
    // The setup is asked for again before the session ends, so the home keeps the login screen beneath.
    _ref.set(shouldSetupLocalDbProvider, true);
    detach(forgetSetupAndLogOut(std::move(flagWrite), QPointer<ProviderContainer>(&_ref.container())));
}

} // namespace hv
