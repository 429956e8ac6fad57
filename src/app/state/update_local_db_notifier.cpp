/*
 * Holds a SetupLocalDbState, which starts at its default value, and keeps the Ref it is given.
 */
#include "state/update_local_db_notifier.h"

#include <utility>

namespace hv {

UpdateLocalDbNotifier::UpdateLocalDbNotifier(Ref ref) : Notifier(SetupLocalDbState{}), _ref(std::move(ref)) {}

UpdateLocalDbNotifier::~UpdateLocalDbNotifier() = default;

QCoro::Task<> UpdateLocalDbNotifier::fetchLocalDb()
{
    co_return;
}

} // namespace hv
