/*
 * Supplies the rendezvous point side of the attachment dictionary: the repository lookup and,
 * separately for files and images, which provider to invalidate.
 */
#include "model/local_db/attachment_dictionary_impl.h"

namespace hv {

std::shared_ptr<RendezvousPointFilesRepository> RendezvousPointOwned::repository(ProviderContainer &container)
{
    return container.read(rendezvousPointFilesRepositoryProvider);
}

void RendezvousPointFileTraits::invalidateRecords(ProviderContainer &container)
{
    container.invalidate(rendezvousPointFileProvider);
}

void RendezvousPointImageTraits::invalidateRecords(ProviderContainer &container)
{
    container.invalidate(rendezvousPointImageProvider);
}

// Explicit instantiation emits the template's members here, so code that uses them can link
// without including the impl header.
template class AttachmentDictionary<RendezvousPointFileTraits>;
template class AttachmentDictionary<RendezvousPointImageTraits>;

} // namespace hv
