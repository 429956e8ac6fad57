#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"

namespace hv {

namespace detail {
struct UpdateRun;
} // namespace detail

// The incremental update of the local database, as the timer, the update dialog and the menus see it. The
// periodic timer starts fetchLocalDb without waiting; the dialog awaits updateLocalDb and may cancel. A run
// reports its errors through the state, never to the caller. LocalDbUpdater does the work
// (updateLocalDbProvider); tests derive fakes from this class, whose operations do nothing.
class UpdateLocalDbNotifier : public Notifier<SetupLocalDbState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateLocalDbNotifier)

public:
    explicit UpdateLocalDbNotifier(Ref ref);
    ~UpdateLocalDbNotifier() override;

    // The periodic path: one run unless the database was never filled or another run holds the run lock.
    // Fails only when the database cannot be opened.
    virtual QCoro::Task<> fetchLocalDb();
    // The manual path: waits its turn on the run lock, runs, and marks the database filled when that run
    // ended without error and without cancel.
    virtual QCoro::Task<> updateLocalDb();
    // Stops this notifier's run in progress, or its manual run still waiting for its turn.
    virtual void cancel();

protected:
    const Ref &ref() const { return _ref; }
    // Raises one flag on a copy of the current state.
    void raise(bool SetupLocalDbState::*flag);

private:
    friend struct detail::UpdateRun;

    Ref _ref;
};

} // namespace hv
