/*
 * Waits until the database provider has delivered the open database, then lets go of it unused.
 */
#include "ui/common/local_db/migration.h"

#include "model/local_db/isar_provider.h"

namespace hv {

QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container)
{
    const std::shared_ptr<LocalDb> db = co_await container.future(isarProvider);
    Q_UNUSED(db)
}

} // namespace hv
