#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/auth.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "state/session_state_notifier.h"

namespace hv {

class AccountAttributeRepository;
class AccountLinkRepository;
class LocationGroupRepository;
class LocationRepository;

// The user of a session (null: the empty user) with the account attribute stored in the preferences.
[[nodiscard]] std::shared_ptr<User> userOfSession(const Auth *session);

// The signed-in user: the session's IDs and role with the stored account attribute, or the empty user.
// Recomputed whenever the session changes. The attribute is completed in place by fetchUserDetail, which
// tells nobody: readers see it when they next read.
inline constexpr StateProvider<std::shared_ptr<User>> loginUserProvider{[](Ref ref) -> std::shared_ptr<User> {
    const std::shared_ptr<const Auth> session = ref.watch(sessionStateProvider);
    return userOfSession(session.get());
}};

// Loads the signed-in user's details: account link, account attribute, base and the two groups, in this
// order. A run belongs to the session it started for: once that session is ending (a logout was called) or
// another session (or none) is current, it changes nothing and stores nothing, so one user's base and groups
// never reach the next user. Open for derivation so that tests can record the two calls.
class LoginUserNotifier : public std::enable_shared_from_this<LoginUserNotifier>
{
public:
    explicit LoginUserNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(LoginUserNotifier)
    virtual ~LoginUserNotifier();

    // Absorbs every failure: a failed step ends the run, what earlier steps set stays.
    virtual QCoro::Task<> fetchUserDetail();
    // The empty user.
    virtual void logout();

private:
    struct Run;

    QCoro::Task<> _fetchAccountAttribute(std::shared_ptr<const Run> run, qint64 accountAttributeId, QString userId);
    QCoro::Task<> _fetchLocation(std::shared_ptr<const Run> run, qint64 locationId);
    QCoro::Task<> _fetchLocationGroup(std::shared_ptr<const Run> run, qint64 locationGroupId,
                                      bool isRendezvousPointDisplayGroup);
    // The run's user while its session is still the current one and not ending, else null.
    std::shared_ptr<User> userOf(const Run &run) const;

    Ref _ref;
    std::shared_ptr<AccountLinkRepository> _accountLinks;
    std::shared_ptr<AccountAttributeRepository> _accountAttributes;
    std::shared_ptr<LocationRepository> _locations;
    std::shared_ptr<LocationGroupRepository> _locationGroups;
};

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<LoginUserNotifier>> loginUserNotifierProvider{
    [](Ref ref) { return std::make_shared<LoginUserNotifier>(std::move(ref)); }};

} // namespace hv
