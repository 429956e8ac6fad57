#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

#include <utility>

#include "common/constant/preference_key.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/pulled_changes.h"
#include "model/local_db/rendezvous_point_changes.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "model/repository/rendezvous_point_repository.h"
#include "state/detach.h"

namespace hv {

namespace {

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

RendezvousPointDiffNotifier::RendezvousPointDiffNotifier(Ref ref)
    : ChangeListNotifier(std::move(ref), PreferenceKey::kRendezvousPointUpdatedAt.toString())
{}

RendezvousPointDiffNotifier::~RendezvousPointDiffNotifier() = default;

QCoro::Task<Result<ApiRendezvousPoints>> RendezvousPointDiffNotifier::fetchChanges(Ref ref, QString updatedAt)
{
    const std::shared_ptr<RendezvousPointRepository> repository = ref.read(rendezvousPointRepositoryProvider);
    QCoro::Task<Result<ApiRendezvousPoints>> call = repository->fetchRendezvousPointsDiff(updatedAt);
    co_return co_await std::move(call);
}

QCoro::Task<> RendezvousPointDiffNotifier::store(Ref ref, ApiRendezvousPoints reply)
{
    const QList<std::shared_ptr<RendezvousPoint>> points = listOf(reply.rendezvousPoints);
    const QList<qint64> deletedIds = listOf(reply.deletedIds);
    QCoro::Task<QPointer<ProviderContainer>> storing =
        storePulledChanges(ref, &writeRendezvousPointChanges, points, deletedIds);
    const QPointer<ProviderContainer> container = co_await std::move(storing);
    if (!container) {
        co_return;
    }
    container->invalidate(rendezvousPointProvider);
    container->invalidate(rendezvousPointQueryableProvider);
    // A failed pass keeps the change time, so the next pull brings these changes and their attachments again.
    co_await RendezvousPointFileDictionary::fetchFilesDiff(*container, points);
    if (!container) {
        co_return;
    }
    co_await RendezvousPointImageDictionary::fetchImagesDiff(*container, points);
}

void RendezvousPointDiffNotifier::fetchDetailReferenceFile(std::shared_ptr<RendezvousPointFile> file)
{
    detach(fetchDetailFile(std::move(file), &ref().container()));
}

void RendezvousPointDiffNotifier::fetchDetailVicinityPhotoFile(std::shared_ptr<RendezvousPointImage> image)
{
    detach(fetchDetailImage(std::move(image), &ref().container()));
}

} // namespace hv
