/*
 * Turns each menu action into calls on other providers: the menu state, the routes, the side panel
 * search and the session. The notifier keeps nothing but its Ref and looks up its targets at each
 * call. Three actions start the update, and they share the clearing of searched points and the
 * syncDatabase call but differ in what follows.
 */
#include "ui/common/menu/menu_notifier.h"

#include <utility>

#include "common/util/log.h"
#include "state/local_db_update_flags.h"
#include "state/session_state_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

void UnroutedMenus::openScreen(ProviderContainer &, QWidget *, MenuTitle title)
{
    log.error(u"no menu routes installed to open %1"_s.arg(enumEntry(title)->name.toString()));
}

void UnroutedMenus::syncDatabase(ProviderContainer &, QWidget *)
{
    log.error(u"no menu routes installed to run the update"_s);
}

void UnroutedMenus::openHome(ProviderContainer &, QWidget *)
{
    log.error(u"no menu routes installed to open the home"_s);
}

MenuNotifier::MenuNotifier(Ref ref) : _ref(std::move(ref)) {}

MenuNotifier::~MenuNotifier() = default;

void MenuNotifier::openExtended()
{
    _ref.notifier(menuStateProvider).openExtended();
}

void MenuNotifier::tapSearch()
{
    _ref.notifier(menuStateProvider).tapSearch();
}

void MenuNotifier::tapFlightMemo()
{
    _ref.notifier(menuStateProvider).tapFlightMemo();
}

void MenuNotifier::syncFromRail(QWidget *from)
{
    clearSearchedPoints();
    _ref.read(menuRoutesProvider)->syncDatabase(_ref.container(), from);
    _ref.notifier(menuStateProvider).syncStarted();
}

void MenuNotifier::closeExtended()
{
    _ref.notifier(menuStateProvider).closeExtended();
}

void MenuNotifier::openScreenFromExtendedMenu(QWidget *from, MenuTitle title)
{
    _ref.read(menuRoutesProvider)->openScreen(_ref.container(), from, title);
    _ref.read(sidePanelSearchProvider)->resetRpSearchCondition(false);
}

void MenuNotifier::syncFromExtendedMenu(QWidget *from, const std::function<void()> &onTapSyncData)
{
    // Calling an empty std::function would throw, so the check lets a caller without a step of its
    // own pass an empty one.
    if (onTapSyncData) {
        onTapSyncData();
    }
    // Unlike syncFromRail, this path never calls syncStarted, so the menu state is not touched
    // here.
    clearSearchedPoints();
    _ref.read(menuRoutesProvider)->syncDatabase(_ref.container(), from);
    _ref.read(sidePanelSearchProvider)->resetRpSearchCondition(false);
}

void MenuNotifier::setAddressUpdate(bool enabled)
{
    _ref.set(isValidAddressUpdateProvider, enabled);
}

// This is a plain function, not a coroutine: the reset is done before it returns, and the caller
// gets the session's task to await.
QCoro::Task<> MenuNotifier::logout()
{
    _ref.read(sidePanelSearchProvider)->resetRpSearchCondition(true);
    // The session's own task: nothing of this notifier is needed once the logout runs.
    return _ref.notifier(sessionStateProvider).logout();
}

void MenuNotifier::openScreen(QWidget *from, MenuTitle title)
{
    _ref.read(menuRoutesProvider)->openScreen(_ref.container(), from, title);
}

// Only the part common to the sync actions: the menu state stays as it is, unlike after
// syncFromRail, and the rendezvous-point search is not reset, unlike in syncFromExtendedMenu.
void MenuNotifier::syncFromRowMenu(QWidget *from)
{
    clearSearchedPoints();
    _ref.read(menuRoutesProvider)->syncDatabase(_ref.container(), from);
}

void MenuNotifier::backToMain(QWidget *from)
{
    _ref.read(menuRoutesProvider)->openHome(_ref.container(), from);
}

// Changes the login user only; moving to the home is a separate call to backToMain, which the
// frame makes later.
void MenuNotifier::sessionEnded()
{
    _ref.read(loginUserNotifierProvider)->logout();
}

// Each of the three sync actions calls this before syncDatabase, so the points are cleared by the
// time the update is started.
void MenuNotifier::clearSearchedPoints()
{
    const std::shared_ptr<SidePanelSearch> search = _ref.read(sidePanelSearchProvider);
    search->clearSearchedAddress();
    search->clearSearchedCoordinate();
}

std::shared_ptr<MenuNotifier> menu_detail::makeMenuNotifier(Ref ref)
{
    return std::make_shared<MenuNotifier>(std::move(ref));
}

} // namespace hv
