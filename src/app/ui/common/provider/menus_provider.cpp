/*
 * Builds the menu in two steps: the role picks the first entries, then a connection adds the data
 * sync at the end.
 */
#include "ui/common/provider/menus_provider.h"

namespace hv {

QList<MenuTitle> menusFor(UserRole role, bool online)
{
    QList<MenuTitle> menus;
    switch (role) {
    case UserRole::emergency:
        // Returns before the online check, so the sync entry is never added here.
        return menus;
    case UserRole::systemAdmin:
        menus = {MenuTitle::accountManagement, MenuTitle::accountAttributeManagement, MenuTitle::locationManagement,
                 MenuTitle::locationGroupManagement};
        break;
    case UserRole::dataAdmin:
    case UserRole::cs:
        menus = {MenuTitle::rendezvousPointManagement};
        break;
    case UserRole::general:
        break;
    }
    if (online) {
        menus.append(MenuTitle::syncData);
    }
    return menus;
}

} // namespace hv
