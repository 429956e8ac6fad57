#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "common/constant/menu_title.h"
#include "state/provider.h"

class QWidget;

namespace hv {

// Where the menus open routes: the management screens, the update dialog and the home. The program's
// routes live with the screen table (ui/common/menu/menu_screens.cpp); tests replace them to record the
// order of the calls.
class MenuRoutes
{
public:
    MenuRoutes() = default;
    virtual ~MenuRoutes() = default;
    Q_DISABLE_COPY_MOVE(MenuRoutes)

    // The screen of a management entry in place of every route (openMenuScreen).
    virtual void openScreen(ProviderContainer &container, QWidget *from, MenuTitle title) = 0;
    // The manual update in its dialog (syncDatabaseWithDialog).
    virtual void syncDatabase(ProviderContainer &container, QWidget *from) = 0;
    // A new home in place of every route; it shows the map page, or the login screen when signed out.
    virtual void openHome(ProviderContainer &container, QWidget *from) = 0;
};

// Routes to nowhere: each call is logged and dropped. The screens lie above this layer, so the root page
// installs the program's routes (makeScreenMenuRoutes, ui/common/menu/menu_screens.h).
class UnroutedMenus final : public MenuRoutes
{
public:
    void openScreen(ProviderContainer &container, QWidget *from, MenuTitle title) override;
    void syncDatabase(ProviderContainer &container, QWidget *from) override;
    void openHome(ProviderContainer &container, QWidget *from) override;
};

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MenuRoutes>> menuRoutesProvider{
    [](Ref) -> std::shared_ptr<MenuRoutes> { return std::make_shared<UnroutedMenus>(); }};

// Every action of the navigation rail, the extended menu, the logout entry and the management side menu.
// Actions that open a route take the widget they start from, whose navigator shows the route.
class MenuNotifier final
{
public:
    explicit MenuNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(MenuNotifier)
    ~MenuNotifier();

    // The rail.
    void openExtended();
    void tapSearch();
    void tapFlightMemo();
    // "データ同期": the searched address and coordinate go, the update starts, the panel becomes the bare
    // rail. The searched rendezvous point stays.
    void syncFromRail(QWidget *from);

    // The extended menu.
    void closeExtended();
    // A screen entry opens its screen, then the rendezvous-point search is reset.
    void openScreenFromExtendedMenu(QWidget *from, MenuTitle title);
    // "データ同期": the map page's own step first (onTapSyncData), then as the rail, then the
    // rendezvous-point search is reset; the menu stays open.
    void syncFromExtendedMenu(QWidget *from, const std::function<void()> &onTapSyncData);
    // The "住所マスタ更新" check box.
    void setAddressUpdate(bool enabled);

    // The logout entry, once confirmed: the rendezvous-point search is reset for a logout, then the session
    // ends.
    QCoro::Task<> logout();

    // The management side menu. Its screen entries leave the search as it is.
    void openScreen(QWidget *from, MenuTitle title);
    void syncFromRowMenu(QWidget *from);
    // "メイン画面に戻る".
    void backToMain(QWidget *from);
    // The session ended while a management screen shows: the empty user. The screen then goes back to the
    // home, which shows the login screen.
    void sessionEnded();

private:
    void clearSearchedPoints();

    Ref _ref;
};

namespace menu_detail {
[[nodiscard]] std::shared_ptr<MenuNotifier> makeMenuNotifier(Ref ref);
} // namespace menu_detail

// Held by the menus while they show.
inline constexpr Provider<std::shared_ptr<MenuNotifier>> menuNotifierProvider{&menu_detail::makeMenuNotifier,
                                                                              ProviderLifetime::autoDispose};

} // namespace hv
