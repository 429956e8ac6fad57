/*
 * Waits for the app directory, then opens the local database in it.
 */
#include "model/local_db/isar_provider.h"

namespace hv {

QCoro::Task<std::shared_ptr<LocalDb>> openLocalDb(Ref ref)
{
    const QString directory = co_await ref.future(appDirectoryProvider);
    co_return co_await LocalDb::open(directory);
}

} // namespace hv
