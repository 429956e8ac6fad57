#pragma once

#include <memory>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/entity/auth.h"
#include "state/provider.h"

namespace hv {

class ProviderContainer;
struct EmergencyUser;

namespace detail {
struct SessionTurns;
} // namespace detail

// Who is signed in: the session of the current login, or null. The state is replaced, never changed in
// place, so every login notifies (even an equal one) and a second logout does not.
//
// The transitions run one after the other, in the order they were called, so the writes of a login and of a
// logout never interleave: a logout called during a login waits for it and then removes everything it
// stored.
class SessionStateNotifier final : public Notifier<std::shared_ptr<const Auth>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionStateNotifier)

public:
    // Starts from the cached token and the stored IDs and role.
    explicit SessionStateNotifier(Ref ref);
    ~SessionStateNotifier() override;

    // Stores the session, then sets the state. A failed write leaves the previous state; so does a logout
    // called meanwhile, which follows and clears the writes.
    QCoro::Task<> login(Auth auth);
    // An offline login: the session of the user, with its empty token, and the login time.
    QCoro::Task<> emergencyLogin(const EmergencyUser &user);
    // Always ends signed out in memory: the token cache is empty and the state null even when deleting the
    // token or removing a preference fails; the first such failure is then rethrown.
    QCoro::Task<> logout();

    // True from the call of logout until it has ended: the session is on its way out, so work done for it
    // (the user's details) must store nothing more, even while the state still names it.
    [[nodiscard]] bool isEnding() const { return _pendingLogouts > 0; }

private:
    QCoro::Task<> loginOffline(Auth auth);

    Ref _ref;
    std::shared_ptr<detail::SessionTurns> _turns;
    int _pendingLogouts = 0;
};

// Lives for the whole run.
inline constexpr NotifierProvider<SessionStateNotifier> sessionStateProvider;

// The session some work was asked for: the work's later steps (a request that waited for its turn, the second
// request of a change) go on only while that session is in force and not on its way out, so that they never go
// out under, or are reported to, the next one.
class AskingSession final
{
public:
    // The session in force now; none without a container.
    explicit AskingSession(ProviderContainer *container);

    // False once the container is gone or another session (or none) is in force.
    [[nodiscard]] bool inForce() const;

private:
    QPointer<ProviderContainer> _container;
    std::shared_ptr<const Auth> _session;
};

} // namespace hv
