/*
 * Reads the folder through the watched directories provider; a lookup that throws fails the
 * returned task.
 */
#include "state/app_directory_provider.h"

namespace hv {

QCoro::Task<QString> applicationSupportDirectory(Ref ref)
{
    const std::shared_ptr<const Directories> directories = ref.watch(directoriesProvider);
    co_return directories->applicationSupport();
}

} // namespace hv
