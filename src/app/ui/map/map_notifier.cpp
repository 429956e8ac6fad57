#include "ui/map/map_notifier.h"

#include <utility>

#include "common/constant/preference_key.h"
#include "common/util/shared_preference.h"
#include "state/session_state_notifier.h"

namespace hv {

namespace {

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

MapNotifier::MapNotifier(Ref ref) : _ref(std::move(ref)) {}

MapNotifier::~MapNotifier() = default;

QCoro::Task<> MapNotifier::logoutUnlessLocalDbFilled()
{
    if (SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb)) {
        return nothing();
    }
    return _ref.notifier(sessionStateProvider).logout();
}

UserRole MapNotifier::storedRole() const
{
    return userRoleFrom(SharedPreference::getRole().value_or(code(UserRole::general).toString()));
}

std::shared_ptr<MapNotifier> map_detail::makeMapNotifier(Ref ref)
{
    return std::make_shared<MapNotifier>(std::move(ref));
}

} // namespace hv
