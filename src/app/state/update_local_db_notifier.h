#pragma once

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"

namespace hv {

// The incremental update of the local database. The periodic timer starts fetchLocalDb without waiting;
// the update reports its errors through its state, never to the caller. Until the offline store provides
// the update, a run does nothing.
class UpdateLocalDbNotifier : public Notifier<SetupLocalDbState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateLocalDbNotifier)

public:
    explicit UpdateLocalDbNotifier(Ref ref);
    ~UpdateLocalDbNotifier() override;

    virtual QCoro::Task<> fetchLocalDb();

protected:
    const Ref &ref() const { return _ref; }

private:
    Ref _ref;
};

// Lives for the whole run; the menu's sync invalidates it to start from a fresh notifier.
inline constexpr NotifierProvider<UpdateLocalDbNotifier> updateLocalDbProvider;

// True while the manual update dialog is open; the periodic timer starts no update then.
inline constexpr StateProvider<bool> isDisplayingUpdateLocalDbPageProvider{[](Ref) { return false; }};

} // namespace hv
