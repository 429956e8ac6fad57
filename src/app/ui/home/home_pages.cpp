/*
 * Makes the real screens for the home page providers, out of line so that the header with the
 * providers needs no page headers.
 */
#include "ui/home/home_pages.h"

#include "ui/common/local_db/setup_local_db_page.h"
#include "ui/login/login_page.h"
#include "ui/map/map_page.h"

namespace hv {

QWidget *home_detail::buildLoginPage(ProviderContainer &container)
{
    return new LoginPage(container);
}

QWidget *home_detail::buildMapPage(ProviderContainer &container)
{
    return new MapPage(container);
}

QWidget *home_detail::buildSetupLocalDbPage(ProviderContainer &container)
{
    return new SetupLocalDbPage(container);
}

} // namespace hv
