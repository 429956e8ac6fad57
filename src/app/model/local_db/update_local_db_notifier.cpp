/*
 * Supplies inert base operations that leave the default state untouched; only raise publishes a
 * change.
 */
#include "model/local_db/update_local_db_notifier.h"

#include <utility>

namespace hv {

UpdateLocalDbNotifier::UpdateLocalDbNotifier(Ref ref) : Notifier(SetupLocalDbState{}), _ref(std::move(ref)) {}

UpdateLocalDbNotifier::~UpdateLocalDbNotifier() = default;

QCoro::Task<> UpdateLocalDbNotifier::fetchLocalDb()
{
    // Makes this body a coroutine, so callers still get a task to await.
    co_return;
}

QCoro::Task<> UpdateLocalDbNotifier::updateLocalDb()
{
    co_return;
}

void UpdateLocalDbNotifier::cancel() {}

void UpdateLocalDbNotifier::raise(bool SetupLocalDbState::*flag)
{
    // Can set a flag, never clear one.
    setState(state().copyWith(flag, true));
}

} // namespace hv
