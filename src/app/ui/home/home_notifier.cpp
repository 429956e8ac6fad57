#include "ui/home/home_notifier.h"

#include <optional>
#include <utility>

#include <QDateTime>

#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "ui/common/provider/side_panel_search_provider.h"

namespace hv {

HomeNotifier::HomeNotifier(Ref ref) : _ref(std::move(ref)) {}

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
    if (!stored) {
        return false;
    }
    const std::optional<QDateTime> loggedInAt = SharedPreference::parseLocalDateTime(*stored);
    return !loggedInAt || loggedInAt->date() != _ref.clock().now().toLocalTime().date();
}

QCoro::Task<> HomeNotifier::forcedLogout()
{
    _ref.read(sidePanelSearchProvider)->resetRpSearchCondition(true);
    return _ref.notifier(sessionStateProvider).logout();
}

std::shared_ptr<HomeNotifier> home_detail::makeHomeNotifier(Ref ref)
{
    return std::make_shared<HomeNotifier>(std::move(ref));
}

} // namespace hv
