#include "model/local_db/pulled_changes.h"

#include <exception>
#include <utility>

#include "common/util/log.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_run.h"
#include "model/repository/caution_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "platform/release_on_worker.h"

namespace hv {

namespace {

template <class Record>
using RecordList = QList<std::shared_ptr<Record>>;

template <class Kind>
void pulledChangesApplyChanges(WriteTxn &txn, RecordList<typename Kind::Record> records, QList<qint64> deletedIds)
{
    WriteCollection<typename Kind::Record> collection = txn.collection(Kind::schema());
    collection.putAll(records);
    collection.deleteAll(deletedIds);
}

bool ended(const PullScope &scope)
{
    return !scope.container || (scope.token && scope.token->isCancelled());
}

template <class Dictionary, class Kind>
QCoro::Task<> runPass(PullScope scope, RecordList<typename Kind::Record> owners)
{
    // A coroutine's arguments live until its frame goes, which QCoro does only after the callers up the chain have
    // gone on: after the pull has handed its list to a worker. A share kept here was the list's last, freed on the UI
    // thread, so the argument is emptied at once.
    RecordList<typename Kind::Record> changed = std::exchange(owners, {});
    if (scope.sweep == AttachmentSweep::everyOwner) {
        changed = {};
        co_await Dictionary::fullPass(*scope.container, scope.token);
    } else {
        co_await Dictionary::diffPass(*scope.container, std::move(changed), scope.token);
    }
}

// A pass of a kind that lets the change time move past its failure logs the failure instead.
template <class Dictionary, class Kind>
QCoro::Task<> runPassAsTheKindSays(PullScope scope, RecordList<typename Kind::Record> owners)
{
    QCoro::Task<> pass = runPass<Dictionary, Kind>(std::move(scope), std::move(owners));
    if constexpr (Kind::kFailedPassKeepsChangeTime) {
        co_await std::move(pass);
    } else {
        try {
            co_await std::move(pass);
        } catch (...) {
            log.error(std::current_exception());
        }
    }
}

} // namespace

QCoro::Task<Result<ApiCautions>> CautionPull::fetch(ProviderContainer &container, std::optional<QString> since,
                                                    std::optional<CancellationToken> token)
{
    const std::shared_ptr<CautionRepository> repository = container.read(cautionRepositoryProvider);
    QCoro::Task<Result<ApiCautions>> call = repository->fetchCautionsDiff(std::move(since), std::move(token));
    co_return co_await std::move(call);
}

QCoro::Task<Result<ApiRendezvousPoints>> RendezvousPointPull::fetch(ProviderContainer &container,
                                                                    std::optional<QString> since,
                                                                    std::optional<CancellationToken> token)
{
    const std::shared_ptr<RendezvousPointRepository> repository = container.read(rendezvousPointRepositoryProvider);
    QCoro::Task<Result<ApiRendezvousPoints>> call =
        repository->fetchRendezvousPointsDiff(std::move(since), std::move(token));
    co_return co_await std::move(call);
}

template <class Kind>
QCoro::Task<bool> storePulledChanges(PullScope scope, typename Kind::Reply reply)
{
    using First = std::tuple_element_t<0, typename Kind::Passes>;
    using Second = std::tuple_element_t<1, typename Kind::Passes>;
    static_assert(std::tuple_size_v<typename Kind::Passes> == 2);

    // The argument would stay in the frame until the caller drops this task, on the UI thread.
    const ReleasedOnWorker<typename Kind::Reply> held(std::move(reply));
    const RecordList<typename Kind::Record> records = listOf(Kind::records(*held));
    const QList<qint64> deletedIds =
        scope.target == PulledListTarget::emptiedCollection ? QList<qint64>() : listOf(held->deletedIds);
    co_await scope.database->write(&pulledChangesApplyChanges<Kind>, records, deletedIds);
    // What is stored is shown, cancelled or not: the readers would otherwise keep the old records until the next
    // pull.
    if (scope.container && (!records.isEmpty() || !deletedIds.isEmpty())) {
        announceChange(*scope.container, Kind::kAnnouncement);
    }
    if (ended(scope)) {
        co_return false;
    }
    co_await runPassAsTheKindSays<First, Kind>(scope, records);
    if (ended(scope)) {
        co_return false;
    }
    co_await runPassAsTheKindSays<Second, Kind>(scope, records);
    co_return !ended(scope);
}

template <class Kind>
QCoro::Task<> pullForEveryOwner(QPointer<ProviderContainer> container, std::shared_ptr<LocalDb> database,
                                std::optional<CancellationToken> token, ChangeListPull turn,
                                std::optional<QString> since, PulledListTarget target)
{
    if (!container) {
        co_return;
    }
    std::optional<typename Kind::Reply> reply;
    {
        QCoro::Task<Result<typename Kind::Reply>> call = Kind::fetch(*container, std::move(since), token);
        const Result<typename Kind::Reply> result = co_await std::move(call);
        reply = changeListReply(result);
    }
    // The store holds the list from here on and lets it go on a worker: this frame keeps no share of it.
    if (!reply) {
        co_return;
    }
    const std::optional<QString> latestUpdatedAt = reply->latestUpdatedAt;
    const PullScope scope{container, std::move(database), AttachmentSweep::everyOwner, token, target};
    QCoro::Task<bool> storing = storePulledChanges<Kind>(scope, *std::exchange(reply, std::nullopt));
    if (co_await std::move(storing)) {
        co_await turn.advance(latestUpdatedAt);
    }
}

template <class Kind>
QCoro::Task<bool> storeEditedChanges(Ref ref, typename Kind::Reply reply)
{
    std::shared_ptr<LocalDb> database = co_await ref.readFuture(isarProvider);
    if (!ref.mounted()) {
        co_return false;
    }
    PullScope scope{&ref.container(), std::move(database), AttachmentSweep::changedOwners, std::nullopt};
    QCoro::Task<bool> storing = storePulledChanges<Kind>(std::move(scope), std::move(reply));
    const bool stored = co_await std::move(storing);
    co_return stored &&ref.mounted();
}

template QCoro::Task<bool> storePulledChanges<CautionPull>(PullScope, ApiCautions);
template QCoro::Task<bool> storePulledChanges<RendezvousPointPull>(PullScope, ApiRendezvousPoints);
template QCoro::Task<> pullForEveryOwner<CautionPull>(QPointer<ProviderContainer>, std::shared_ptr<LocalDb>,
                                                      std::optional<CancellationToken>, ChangeListPull,
                                                      std::optional<QString>, PulledListTarget);
template QCoro::Task<> pullForEveryOwner<RendezvousPointPull>(QPointer<ProviderContainer>, std::shared_ptr<LocalDb>,
                                                              std::optional<CancellationToken>, ChangeListPull,
                                                              std::optional<QString>, PulledListTarget);
template QCoro::Task<bool> storeEditedChanges<CautionPull>(Ref, ApiCautions);
template QCoro::Task<bool> storeEditedChanges<RendezvousPointPull>(Ref, ApiRendezvousPoints);

} // namespace hv
