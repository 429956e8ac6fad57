/*
 * Opens the management screens and the home on the navigator found from the calling widget.
 * openMenuScreen checks the title against the user's menus, builds the page and passes it to
 * replaceEveryRoute, which openHome uses too. ScreenMenuRoutes puts these functions behind the
 * MenuRoutes interface, so MenuNotifier reaches them without knowing the screens.
 */
#include "ui/common/menu/menu_screens.h"

#include "common/util/log.h"
#include "ui/account/account_page.h"
#include "ui/account_attribute/account_attribute_page.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/menu/sync_database_with_dialog.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/menus_provider.h"
#include "ui/home/kivo_nure_home.h"
#include "ui/location/location_page.h"
#include "ui/location_group/location_group_page.h"
#include "ui/rendezvous_point/rendezvous_point_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Makes a new page without a parent at each call, or returns null for a title without a screen.
// The switch has no default, so a compiler can warn when a new MenuTitle lacks a case.
QWidget *buildScreen(ProviderContainer &container, MenuTitle title)
{
    switch (title) {
    case MenuTitle::accountManagement:
        return new AccountPage(container);
    case MenuTitle::accountAttributeManagement:
        return new AccountAttributePage(container);
    case MenuTitle::locationManagement:
        return new LocationPage(container);
    case MenuTitle::locationGroupManagement:
        return new LocationGroupPage(container);
    case MenuTitle::rendezvousPointManagement:
        // This page also takes the user, read at the moment of opening.
        return new RendezvousPointPage(container, container.read(loginUserProvider));
    case MenuTitle::syncData:
        break;
    }
    return nullptr;
}

// Takes over `page`: it goes to the navigator or, if none is found from `from`, is deleted here,
// since nothing else owns it. Callers must not use it afterwards.
void replaceEveryRoute(QWidget *from, QWidget *page)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        log.error(u"no navigator to open a screen on"_s);
        delete page;
        return;
    }
    navigator->openReplacingAll(page, RouteOptions::page());
}

// The program's routes for the menus.
class ScreenMenuRoutes final : public MenuRoutes
{
public:
    void openScreen(ProviderContainer &container, QWidget *from, MenuTitle title) override
    {
        openMenuScreen(container, from, title);
    }
    void syncDatabase(ProviderContainer &container, QWidget *from) override { syncDatabaseWithDialog(container, from); }
    void openHome(ProviderContainer &container, QWidget *from) override
    {
        // The home is built before the navigator is looked up, so its constructor runs even when
        // the page is then dropped.
        replaceEveryRoute(from, new KivoNureHome(container));
    }
};

} // namespace

void openMenuScreen(ProviderContainer &container, QWidget *from, MenuTitle title)
{
    const QString name = enumEntry(title)->name.toString();
    // Checked before buildScreen, so a refused title never constructs a page.
    if (!container.read(menusProvider).contains(title)) {
        log.info(u"the menus do not offer %1 to this user"_s.arg(name));
        return;
    }
    QWidget *page = buildScreen(container, title);
    // syncData gets here if the menus contain it, because buildScreen has no page for it.
    if (!page) {
        log.error(u"%1 opens no screen"_s.arg(name));
        return;
    }
    replaceEveryRoute(from, page);
}

std::shared_ptr<MenuRoutes> makeScreenMenuRoutes()
{
    return std::make_shared<ScreenMenuRoutes>();
}

} // namespace hv
