#pragma once

#include <memory>

#include "common/constant/menu_title.h"

class QWidget;

namespace hv {

class MenuRoutes;
class ProviderContainer;

// The one table from a menu entry to its management screen. The screen replaces every route, without a
// transition, on the navigator of `from`: a detail may lie above the map without a barrier, and the map
// beneath a management screen must not stay alive. Only a title in the signed-in user's current menu
// entries opens; any other is logged and ignored, so no screen opens for a role whose menus do not offer
// it. syncData is no screen: its callers run the update.
void openMenuScreen(ProviderContainer &container, QWidget *from, MenuTitle title);

// The program's routes for the menus (menuRoutesProvider): this table, the update in its dialog, and a new
// home. The root page installs them.
[[nodiscard]] std::shared_ptr<MenuRoutes> makeScreenMenuRoutes();

} // namespace hv
