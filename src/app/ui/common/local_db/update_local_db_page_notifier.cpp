/*
 * Connects the dialog to the update notifier and to the flag that marks the dialog as displayed:
 * start raises the flag and runs the update, leave lowers it, and cancel touches only the run.
 */
#include "ui/common/local_db/update_local_db_page_notifier.h"

#include <utility>

#include "model/local_db/local_db_updater.h"
#include "state/detach.h"
#include "state/local_db_update_flags.h"

namespace hv {

// Pins the notifier current at construction for start and cancel; state and listen ask the
// container by provider on each call.
UpdateLocalDbPageNotifier::UpdateLocalDbPageNotifier(ProviderContainer &container)
    : _container(&container), _notifier(&container.notifier(updateLocalDbProvider))
{}

UpdateLocalDbPageNotifier::~UpdateLocalDbPageNotifier() = default;

void UpdateLocalDbPageNotifier::renew(ProviderContainer &container)
{
    container.invalidate(updateLocalDbProvider);
}

SetupLocalDbState UpdateLocalDbPageNotifier::state() const
{
    return _container->notifier(updateLocalDbProvider).state();
}

ProviderSubscription UpdateLocalDbPageNotifier::listen(Listener listener) const
{
    return _container->listen(updateLocalDbProvider, std::move(listener));
}

void UpdateLocalDbPageNotifier::start()
{
    if (!_container || !_notifier) {
        return;
    }
    // Raised before the run, so the flag is already true when updateLocalDb begins.
    _container->set(isDisplayingUpdateLocalDbPageProvider, true);
    detach(_notifier->updateLocalDb());
}

void UpdateLocalDbPageNotifier::cancel()
{
    if (_notifier) {
        _notifier->cancel();
    }
}

void UpdateLocalDbPageNotifier::leave()
{
    if (_container) {
        _container->set(isDisplayingUpdateLocalDbPageProvider, false);
    }
}

} // namespace hv
