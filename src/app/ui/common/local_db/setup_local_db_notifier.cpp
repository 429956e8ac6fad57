#include "ui/common/local_db/setup_local_db_notifier.h"

#include "ui/common/local_db/setup_local_db_steps_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using detail::SetupRun;
using namespace setup_steps;

void clearEverything(WriteTxn &txn)
{
    txn.clearAll();
}

QCoro::Task<> fetchEverything(RunPtr run, ChangeListPull rendezvousPointTurn, ChangeListPull flightMemoTurn,
                              ChangeListPull cautionTurn)
{
    co_await fetchAddress(run);

    SideBySide steps;
    steps.add(fetchKind<RendezvousPointPull>(run, std::move(rendezvousPointTurn)));
    steps.add(fetchFlightMemo(run, std::move(flightMemoTurn)));
    steps.add(fetchKind<CautionPull>(run, std::move(cautionTurn)));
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
        // Likewise a change-list pull that is still on its way for these three kinds.
        const std::shared_ptr<ChangeListGate> gate = run->scope().read(changeListGateProvider);
        ChangeListPull rendezvousPointTurn = co_await gate->acquire(RendezvousPointPull::kChangeTimeKey);
        ChangeListPull flightMemoTurn = co_await gate->acquire(PreferenceKey::kFlightMemosUpdatedAt);
        ChangeListPull cautionTurn = co_await gate->acquire(CautionPull::kChangeTimeKey);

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

        co_await fetchEverything(run, std::move(rendezvousPointTurn), std::move(flightMemoTurn),
                                 std::move(cautionTurn));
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
