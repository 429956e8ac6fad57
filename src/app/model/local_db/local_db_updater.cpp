#include "model/local_db/local_db_updater.h"

#include <utility>

namespace hv {

LocalDbUpdater::LocalDbUpdater(Ref ref) : UpdateLocalDbNotifier(std::move(ref)) {}

LocalDbUpdater::~LocalDbUpdater() = default;

std::unique_ptr<UpdateLocalDbNotifier> buildUpdateLocalDbNotifier(Ref ref)
{
    return std::make_unique<LocalDbUpdater>(std::move(ref));
}

} // namespace hv
