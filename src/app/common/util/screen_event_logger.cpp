/*
 * Builds the key and text pairs that describe four kinds of screen event. Despite their names,
 * these functions only return the pairs and send nothing.
 */
#include "common/util/screen_event_logger.h"

#include "common/util/app_info.h"
#include "model/entity/auth.h"

namespace hv {

ScreenEventParameters sendEventAppOpen()
{
    // Version "1.2" with build "34" gives "1.2(34)".
    return {{QStringLiteral("app_version"), appVersion() + u'(' + appBuildNumber() + u')'}};
}

ScreenEventParameters sendEventLogin(const Auth &auth)
{
    // An absent value becomes an empty text, so both keys are present in every login event.
    return {{QStringLiteral("company_id"), auth.companyId.value_or(QString())},
            {QStringLiteral("role"), auth.role.value_or(QString())}};
}

ScreenEventParameters sendEventSyncData(bool isExtendedMenu)
{
    return {{QStringLiteral("menu_mode"),
             isExtendedMenu ? QStringLiteral("extendedMenu") : QStringLiteral("notExtendedMenu")}};
}

ScreenEventParameters sendEventSearchCoordinate(bool isTextInput)
{
    return {{QStringLiteral("input_mode"), isTextInput ? QStringLiteral("text") : QStringLiteral("dropdown")}};
}

} // namespace hv
