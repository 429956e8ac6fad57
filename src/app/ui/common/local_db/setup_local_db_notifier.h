#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"

namespace hv {

namespace detail {
struct SetupRun;
} // namespace detail

// The first-time fill of the local database behind SetupLocalDbPage: it empties the database and the
// attachment folders, then brings the address hierarchy, and after it, side by side, the rendezvous points,
// the flight memos, the cautions and the settings (groups, bases, offline-login users). Each finished step
// raises its flag in the state; hasError rises when a step fails. The run outlives the notifier: once the
// notifier is disposed it goes on writing and publishes nothing. Only a run that ended without error and
// without cancel marks the database as filled. Tests of the dialog derive fakes from it.
class SetupLocalDbNotifier : public Notifier<SetupLocalDbState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupLocalDbNotifier)

public:
    explicit SetupLocalDbNotifier(Ref ref);
    ~SetupLocalDbNotifier() override;

    // Runs the fill; a second call does nothing. Never throws: every failure ends in hasError.
    virtual QCoro::Task<> setupLocalDb();
    // Stops the fill: requests that carry its token fail at once and the steps stop at their next check.
    // Stores "did_setup_local_db" = false; while the notifier is mounted it also asks for the setup again and
    // ends the session. Runs its effects once.
    virtual void cancel();

private:
    friend struct detail::SetupRun;
    void raise(bool SetupLocalDbState::*flag);

    Ref _ref;
    std::shared_ptr<detail::SetupRun> _run;
};

// Disposed with its last listener: each setup dialog invalidates it first and so gets a fresh notifier.
inline constexpr NotifierProvider<SetupLocalDbNotifier> setupLocalDbProvider{ProviderLifetime::autoDispose};

} // namespace hv
