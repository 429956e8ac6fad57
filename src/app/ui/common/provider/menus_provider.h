#pragma once

#include <QList>

#include "common/constant/menu_title.h"
#include "common/constant/user_role.h"
#include "state/connectivity_state.h"
#include "state/provider.h"
#include "ui/common/provider/login_user_notifier.h"

namespace hv {

// The entries a role finds in the menus: the system administrator's four screens, the rendezvous points for
// data administrators and cs users, nothing for the others; online, the data sync follows. Emergency users
// get nothing at all, whatever the connection.
[[nodiscard]] QList<MenuTitle> menusFor(UserRole role, bool online);

// The signed-in user's menu entries; they follow the session and the connection.
inline constexpr Provider<QList<MenuTitle>> menusProvider{
    [](Ref ref) {
        const std::shared_ptr<User> user = ref.watch(loginUserProvider);
        const bool online = ref.watch(onlineStateProvider);
        return menusFor(user ? user->authority() : UserRole::general, online);
    },
    ProviderLifetime::autoDispose};

} // namespace hv
