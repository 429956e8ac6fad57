#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/rendezvous_point_changes.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/change_list_gate.h"
#include "state/detach.h"
#include "state/server_answer.h"

namespace hv {

namespace {

using State = AsyncValue<std::optional<ApiRendezvousPoints>>;

QCoro::Task<> fetchDetailFile(std::shared_ptr<RendezvousPointFile> file, ProviderContainer *container)
{
    const QString path = RendezvousPointFileDictionary::getPath(*file);
    co_await RendezvousPointFileDictionary::fetchDetailFilesDiff(std::move(file), path, *container);
}

QCoro::Task<> fetchDetailImage(std::shared_ptr<RendezvousPointImage> image, ProviderContainer *container)
{
    const QString path = RendezvousPointImageDictionary::getPath(*image);
    co_await RendezvousPointImageDictionary::fetchDetailImagesDiff(std::move(image), path, *container);
}

} // namespace

RendezvousPointDiffNotifier::RendezvousPointDiffNotifier(Ref ref) : Notifier({}), _ref(std::move(ref)) {}

RendezvousPointDiffNotifier::~RendezvousPointDiffNotifier() = default;

QCoro::Task<> RendezvousPointDiffNotifier::fetchRendezvousPointsDiff()
{
    const QPointer<RendezvousPointDiffNotifier> self(this);
    // A copy: it tells whether the provider still lives after this notifier is gone.
    const Ref ref = _ref;
    setState(state().reloading());

    const std::shared_ptr<ChangeListGate> gate = ref.read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(PreferenceKey::kRendezvousPointUpdatedAt);
    if (!self || !ref.mounted()) {
        co_return;
    }
    const QString updatedAt = turn.storedChangeTime().value_or(QString());
    const std::shared_ptr<RendezvousPointRepository> repository = ref.read(rendezvousPointRepositoryProvider);
    QCoro::Task<Result<ApiRendezvousPoints>> call = repository->fetchRendezvousPointsDiff(updatedAt);
    const ServerAnswer<ApiRendezvousPoints> answer = co_await answerOf(std::move(call));
    if (!self || !ref.mounted()) {
        co_return;
    }
    if (!answer.reply()) {
        setState(state().failed(answer.error()));
        co_return;
    }
    const ApiRendezvousPoints reply = *answer.reply();
    setState(State::data(reply));

    const QList<std::shared_ptr<RendezvousPoint>> points = listOf(reply.rendezvousPoints);
    try {
        const std::shared_ptr<LocalDb> database = co_await ref.readFuture(isarProvider);
        co_await writeRendezvousPointChanges(database, points, listOf(reply.deletedIds));
        if (!ref.mounted()) {
            co_return;
        }
        ProviderContainer &container = ref.container();
        container.invalidate(rendezvousPointProvider);
        container.invalidate(rendezvousPointQueryableProvider);
        co_await RendezvousPointFileDictionary::fetchFilesDiff(container, points);
        co_await RendezvousPointImageDictionary::fetchImagesDiff(container, points);
    } catch (...) {
        // The change time stays, so the next pull brings these changes and their attachments again.
        const std::exception_ptr error = std::current_exception();
        log.error(error);
        if (self && ref.mounted()) {
            setState(state().failed(error));
        }
        co_return;
    }
    if (!ref.mounted()) {
        co_return;
    }
    co_await turn.advance(reply.latestUpdatedAt);
}

void RendezvousPointDiffNotifier::fetchDetailReferenceFile(std::shared_ptr<RendezvousPointFile> file)
{
    detach(fetchDetailFile(std::move(file), &_ref.container()));
}

void RendezvousPointDiffNotifier::fetchDetailVicinityPhotoFile(std::shared_ptr<RendezvousPointImage> image)
{
    detach(fetchDetailImage(std::move(image), &_ref.container()));
}

} // namespace hv
