/*
 * Fills HomeSeams with the functions and screens of the running app, one lambda for each entry.
 * The lambdas capture nothing and get the container with each call, so the returned table is tied
 * to no container.
 */
#include "ui/home/home_seams.h"

#include "ui/common/local_db/migration.h"
#include "ui/common/local_db/setup_local_db_page.h"
#include "ui/common/menu/side_panel_search.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/login/login_page.h"
#include "ui/map/map_page.h"

namespace hv {

HomeSeams HomeSeams::standard()
{
    // The hv:: prefix is needed: inside this member function the plain name would find the
    // HomeSeams member before the free function. The entries have to keep the order in which the
    // members are declared.
    return {
        .fetchUserDetail =
            [](ProviderContainer &container) { return container.read(loginUserNotifierProvider)->fetchUserDetail(); },
        .clearSearchedAddress = [](ProviderContainer &container) { hv::clearSearchedAddress(container); },
        .clearSearchedCoordinate = [](ProviderContainer &container) { hv::clearSearchedCoordinate(container); },
        .resetRpSearchCondition = [](ProviderContainer &container,
                                     bool isLogout) { hv::resetRpSearchCondition(container, isLogout); },
        .performMigrationIfNeeded =
            [](ProviderContainer &container) { return hv::performMigrationIfNeeded(container); },
        .loginPage = [](ProviderContainer &container) -> QWidget * { return new LoginPage(container); },
        .mapPage = [](ProviderContainer &container) -> QWidget * { return new MapPage(container); },
        .setupLocalDbPage = [](ProviderContainer &container) -> QWidget * { return new SetupLocalDbPage(container); },
    };
}

} // namespace hv
