#pragma once

#include <qcoro/qcorotask.h>

#include "ui/common/menu/menu_entry_button.h"

namespace hv {

class ProviderContainer;

// The menus' "ログアウト": asks with LogoutDialog, which nobody can dismiss by a click beside it, and logs
// out when confirmed.
class LogoutMenuButton final : public MenuEntryButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoutMenuButton)

public:
    explicit LogoutMenuButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~LogoutMenuButton() override;

private:
    QCoro::Task<> confirmLogout();

    ProviderContainer &_container;
};

} // namespace hv
