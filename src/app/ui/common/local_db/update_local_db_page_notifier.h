#pragma once

#include <functional>

#include <QPointer>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"

namespace hv {

class UpdateLocalDbNotifier;

// The manual update as its dialog drives it, over the update notifier that updateLocalDbProvider holds when
// the dialog is built (the caller has just made it fresh). While the dialog is shown the periodic update
// starts no run.
class UpdateLocalDbPageNotifier final
{
public:
    using Listener = std::function<void(const SetupLocalDbState &prev, const SetupLocalDbState &next)>;

    explicit UpdateLocalDbPageNotifier(ProviderContainer &container);
    ~UpdateLocalDbPageNotifier();
    Q_DISABLE_COPY_MOVE(UpdateLocalDbPageNotifier)

    // Drops the update notifier, so that the next dialog starts from a fresh one.
    static void renew(ProviderContainer &container);

    [[nodiscard]] SetupLocalDbState state() const;
    [[nodiscard]] ProviderSubscription listen(Listener listener) const;
    // Holds the periodic update off and starts the manual run.
    void start();
    void cancel();
    // The dialog goes: the periodic update may run again.
    void leave();

private:
    QPointer<ProviderContainer> _container;
    QPointer<UpdateLocalDbNotifier> _notifier;
};

} // namespace hv
