#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/auth.h"
#include "state/provider.h"

namespace hv {

struct EmergencyUser;

// Who is signed in: the session of the current login, or null. The state is replaced, never changed in
// place, so every login notifies (even an equal one) and a second logout does not.
class SessionStateNotifier final : public Notifier<std::shared_ptr<const Auth>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionStateNotifier)

public:
    // Starts from the cached token and the stored IDs and role.
    explicit SessionStateNotifier(Ref ref);
    ~SessionStateNotifier() override;

    // Stores the session, starts the periodic timer without waiting, then sets the state. A failed write
    // leaves the previous state.
    QCoro::Task<> login(Auth auth);
    // An offline login: the session of the user, with its empty token, and the login time. The periodic
    // timer is not started.
    QCoro::Task<> emergencyLogin(const EmergencyUser &user);
    // Always ends signed out in memory: the token cache is empty, the timer cancelled and the state null
    // even when deleting the token or removing a preference fails; the first such failure is then rethrown.
    QCoro::Task<> logout();

private:
    QCoro::Task<> loginOffline(Auth auth);

    Ref _ref;
};

// Lives for the whole run.
inline constexpr NotifierProvider<SessionStateNotifier> sessionStateProvider;

} // namespace hv
