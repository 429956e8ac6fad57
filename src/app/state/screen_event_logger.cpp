/*
 * Builds the string maps that describe usage events, one free function per event, from the
 * arguments and the app's version details. No state is kept between calls, so their order does not
 * matter; each flag becomes one of two fixed words.
 */
#include "state/screen_event_logger.h"

#include "common/util/app_info.h"
#include "model/entity/auth.h"

using namespace Qt::StringLiterals;

namespace hv {

ScreenEventParameters sendEventAppOpen()
{
    return {{u"app_version"_s, appVersion() + u'(' + appBuildNumber() + u')'}};
}

ScreenEventParameters sendEventLogin(const Auth &auth)
{
    return {{u"company_id"_s, auth.companyId.value_or(QString())}, {u"role"_s, auth.role.value_or(QString())}};
}

ScreenEventParameters sendEventSyncData(bool isExtendedMenu)
{
    return {{u"menu_mode"_s, isExtendedMenu ? u"extendedMenu"_s : u"notExtendedMenu"_s}};
}

ScreenEventParameters sendEventSearchCoordinate(bool isTextInput)
{
    return {{u"input_mode"_s, isTextInput ? u"text"_s : u"dropdown"_s}};
}

} // namespace hv
