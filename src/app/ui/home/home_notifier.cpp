/*
 * Answers the home router's questions about the session and moves its state from idle through
 * loading to loaded when a user signs in. loadSignedInUser() and signedOut() share the counter
 * _signIns: both raise it, and a load that finds another number after its wait leaves the state
 * alone.
 */
#include "ui/home/home_notifier.h"

#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/common/provider/side_panel_search_provider.h"

namespace hv {

HomeNotifier::HomeNotifier(Ref ref) : Notifier(HomeIdle{}), _ref(std::move(ref)) {}

HomeNotifier::~HomeNotifier() = default;

bool HomeNotifier::isSignedIn() const
{
    return TokenStorage::cachedToken().has_value();
}

bool HomeNotifier::offlineLoginExpired() const
{
    if (SharedPreference::getRole() != code(UserRole::emergency)) {
        return false;
    }
    const std::optional<QString> stored = SharedPreference::getString(PreferenceKey::kOfflineEmLoginTime);
    // No stored time means not expired, unlike a stored time that cannot be parsed.
    if (!stored) {
        return false;
    }
    const std::optional<QDateTime> loggedInAt = SharedPreference::parseLocalDateTime(*stored);
    // The calendar day counts, not the hours passed: a login at 23:50 has expired at 00:10, while
    // one at 00:10 still holds at 23:50 that day.
    return !loggedInAt || loggedInAt->date() != _ref.clock().now().toLocalTime().date();
}

QCoro::Task<> HomeNotifier::forcedLogout()
{
    _ref.read(sidePanelSearchProvider)->resetRpSearchCondition(true);
    return _ref.notifier(sessionStateProvider).logout();
}

void HomeNotifier::clearSearches()
{
    const std::shared_ptr<SidePanelSearch> search = _ref.read(sidePanelSearchProvider);
    search->clearSearchedAddress();
    search->clearSearchedCoordinate();
}

QCoro::Task<> HomeNotifier::loadUserDetail()
{
    const std::shared_ptr<LoginUserNotifier> user = _ref.read(loginUserNotifierProvider);
    return user->fetchUserDetail();
}

QCoro::Task<> HomeNotifier::loadSignedInUser()
{
    const QPointer<HomeNotifier> self(this);
    const Ref ref = _ref;
    const bool setupLocalDb = ref.read(shouldSetupLocalDbProvider);
    const quint64 signIn = ++_signIns;
    setState(HomeLoadingUser{});
    // The shared_ptr lives in the coroutine, so the user notifier stays alive until the fetch has
    // ended.
    const std::shared_ptr<LoginUserNotifier> user = ref.read(loginUserNotifierProvider);
    QCoro::Task<> fetching = user->fetchUserDetail();
    co_await fetching;
    // If sign-in 1 is still loading when a sign-out raises the counter to 2, the load ends here
    // and cannot turn the idle state into HomeUserLoaded.
    if (!self || !ref.mounted() || signIn != _signIns) {
        co_return;
    }
    setState(HomeUserLoaded{setupLocalDb});
}

bool HomeNotifier::signedOut()
{
    // Read before the logout, so that the answer belongs to the session that has ended.
    const bool setupLocalDb = _ref.read(shouldSetupLocalDbProvider);
    ++_signIns;
    _ref.read(loginUserNotifierProvider)->logout();
    setState(HomeIdle{});
    return setupLocalDb;
}

} // namespace hv
