#include "ui/common/provider/migration_provider.h"

#include <memory>

#include "model/local_db/isar_provider.h"

namespace hv {

QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container)
{
    const std::shared_ptr<LocalDb> db = co_await container.future(isarProvider);
    Q_UNUSED(db)
}

bool migration_detail::isLocalDbOpening(Ref ref)
{
    return ref.watch(isarProvider).isLoading();
}

} // namespace hv
