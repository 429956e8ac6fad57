#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// What the home router reads of the stores when it builds, and the logout that ends an expired offline
// login.
class HomeNotifier final
{
public:
    explicit HomeNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(HomeNotifier)
    ~HomeNotifier();

    // A token is cached: somebody is signed in (an empty token is an offline login).
    [[nodiscard]] bool isSignedIn() const;
    // The stored role is the emergency role and the stored offline login time lies on another local
    // calendar day than now; a stored time that cannot be read counts as expired.
    [[nodiscard]] bool offlineLoginExpired() const;
    // Resets the side panel's search condition for a logout, then ends the session.
    QCoro::Task<> forcedLogout();

private:
    Ref _ref;
};

namespace home_detail {
[[nodiscard]] std::shared_ptr<HomeNotifier> makeHomeNotifier(Ref ref);
} // namespace home_detail

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<HomeNotifier>> homeNotifierProvider{&home_detail::makeHomeNotifier};

} // namespace hv
