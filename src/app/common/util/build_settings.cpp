/*
 * Decodes the UTF-8 constants of the header generated at configure time into QString values. The
 * class keeps no state: a getter builds its string from the constant at the time of the call, so
 * there is no set-up order to respect. A changed setting takes effect only after configuring and
 * building again.
 */
#include "common/util/build_settings.h"

#include <build_settings.h> // generated at configure time

namespace hv {

QString BuildSettings::apiGatewayBaseUrl()
{
    return QString::fromUtf8(generated::kApiGatewayBaseUrl);
}

QString BuildSettings::authServerBaseUrl()
{
    return QString::fromUtf8(generated::kAuthServerBaseUrl);
}

QString BuildSettings::oauthClientSecret()
{
    return QString::fromUtf8(generated::kOauthClientSecret);
}

QString BuildSettings::privacyPolicyUrl()
{
    return QString::fromUtf8(generated::kPrivacyPolicyUrl);
}

QString BuildSettings::makerHomeUrl()
{
    return QString::fromUtf8(generated::kMakerHomeUrl);
}

QString BuildSettings::makerNoticeText()
{
    return QString::fromUtf8(generated::kMakerNoticeText);
}

QString BuildSettings::pepperKeyText()
{
    return QString::fromUtf8(generated::kPepperKeyText);
}

QString BuildSettings::encryptedPepper()
{
    return QString::fromUtf8(generated::kEncryptedPepper);
}

QString BuildSettings::appVersion()
{
    return QString::fromUtf8(generated::kAppVersion);
}

QString BuildSettings::appBuildNumber()
{
    return QString::fromUtf8(generated::kAppBuildNumber);
}

} // namespace hv
