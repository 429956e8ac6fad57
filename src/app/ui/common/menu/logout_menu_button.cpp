#include "ui/common/menu/logout_menu_button.h"

#include <optional>

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/constant/hovanta_icons.h"
#include "state/detach.h"
#include "ui/common/menu/logout_dialog.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

LogoutMenuButton::LogoutMenuButton(ProviderContainer &container, QWidget *parent)
    : MenuEntryButton(HovantaIcons::logout, u"ログアウト"_s, parent), _container(container)
{
    setObjectName(u"logoutMenuButton"_s);
    connect(this, &QAbstractButton::clicked, this, [this] { detach(confirmLogout()); });
}

LogoutMenuButton::~LogoutMenuButton() = default;

QCoro::Task<> LogoutMenuButton::confirmLogout()
{
    const QPointer<LogoutMenuButton> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    const std::optional<DialogActionType> action =
        co_await navigator->push<DialogActionType>(new LogoutDialog, options);
    // A logout forced meanwhile (a 401) may have replaced every route, this button's too.
    if (!self || action != DialogActionType::logout) {
        co_return;
    }
    const std::shared_ptr<MenuNotifier> notifier = _container.read(menuNotifierProvider);
    // Nothing waits for it: the page that held this button goes with the session.
    detach(notifier->logout());
}

} // namespace hv
