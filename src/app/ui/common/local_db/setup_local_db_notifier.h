#pragma once

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider.h"

namespace hv {

// The first-time fill of the local database behind SetupLocalDbPage. For now the fill is the copy of the
// offline-login users. Its outcome is the state: didSetupAllData once the database is marked as filled,
// hasError when the fill failed. A fill ends once, by completing or by cancel; whatever arrives after that
// changes nothing. Its dialog's tests replace it with a fake, hence the virtual fill and cancel.
class SetupLocalDbNotifier : public Notifier<SetupLocalDbState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupLocalDbNotifier)

public:
    explicit SetupLocalDbNotifier(Ref ref);
    ~SetupLocalDbNotifier() override;

    // Runs the fill once. On success stores "did_setup_local_db" = true, takes back the setup request and
    // re-reads the local read providers before it sets didSetupAllData.
    virtual QCoro::Task<> setupLocalDb();
    // Asks for the setup again and re-reads the local read providers at once, then stores
    // "did_setup_local_db" = false and ends the session, both started without waiting; they go on after
    // the notifier is disposed. Does nothing once the fill has ended.
    virtual void cancel();

private:
    Ref _ref;
    bool _started = false;
    bool _ended = false;
};

// Disposed with its last listener: each setup dialog invalidates it first and so gets a fresh notifier.
inline constexpr NotifierProvider<SetupLocalDbNotifier> setupLocalDbProvider{ProviderLifetime::autoDispose};

} // namespace hv
