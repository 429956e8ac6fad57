/*
 * Binds both caution attachment kinds to one shared download repository, but to separate read
 * providers to reload.
 */
#include "model/local_db/attachment_dictionary_impl.h"

namespace hv {

std::shared_ptr<CautionFilesRepository> CautionOwned::repository(ProviderContainer &container)
{
    return container.read(cautionFilesRepositoryProvider);
}

void CautionFileTraits::invalidateRecords(ProviderContainer &container)
{
    container.invalidate(cautionFileProvider);
}

void CautionImageTraits::invalidateRecords(ProviderContainer &container)
{
    container.invalidate(cautionImageProvider);
}

// The header declares both instantiations extern, so units calling the passes fail to link without
// these definitions.
template class AttachmentDictionary<CautionFileTraits>;
template class AttachmentDictionary<CautionImageTraits>;

} // namespace hv
