/*
 * Ties the shared change-list pull to the rendezvous-point tables: the base class is given the key
 * of the stored change time, and the two overrides supply the request and the write. Apart from
 * that pull, two entry points each start a detached download of one attachment.
 */
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

#include <utility>

#include "model/local_db/pulled_changes.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "state/detach.h"

namespace hv {

namespace {

// The pointer is taken by value, so the coroutine's frame keeps the file alive while it is
// suspended. The container is a plain pointer and has to outlive the download.
QCoro::Task<> fetchDetailFile(std::shared_ptr<RendezvousPointFile> file, ProviderContainer *container)
{
    // Read before the move below: arguments of one call are evaluated in no fixed order, so the
    // path could otherwise be asked of an emptied pointer.
    const QString path = RendezvousPointFileDictionary::getPath(*file);
    co_await RendezvousPointFileDictionary::detailPass(std::move(file), path, *container);
}

QCoro::Task<> fetchDetailImage(std::shared_ptr<RendezvousPointImage> image, ProviderContainer *container)
{
    const QString path = RendezvousPointImageDictionary::getPath(*image);
    co_await RendezvousPointImageDictionary::detailPass(std::move(image), path, *container);
}

} // namespace

RendezvousPointDiffNotifier::RendezvousPointDiffNotifier(Ref ref)
    : ChangeListNotifier(std::move(ref), RendezvousPointPull::kChangeTimeKey.toString())
{}

RendezvousPointDiffNotifier::~RendezvousPointDiffNotifier() = default;

QCoro::Task<Result<ApiRendezvousPoints>> RendezvousPointDiffNotifier::fetchChanges(Ref ref, QString updatedAt)
{
    return RendezvousPointPull::fetch(ref.container(), std::move(updatedAt), std::nullopt);
}

QCoro::Task<bool> RendezvousPointDiffNotifier::store(Ref ref, ApiRendezvousPoints reply)
{
    return storeEditedChanges<RendezvousPointPull>(std::move(ref), std::move(reply));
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
