#pragma once

#include <QString>

namespace hv {

// The settings fixed at build time. The secret ones are handed only to the code that needs them and never
// reach a log line or an error text.
class BuildSettings final
{
public:
    BuildSettings() = delete;

    static QString apiGatewayBaseUrl();
    static QString authServerBaseUrl();
    static QString oauthClientSecret();
    static QString privacyPolicyUrl();
    static QString makerHomeUrl();
    // The text of the link that opens makerHomeUrl.
    static QString makerNoticeText();
    static QString pepperKeyText();
    static QString encryptedPepper();

    static QString appVersion();
    static QString appBuildNumber();
};

} // namespace hv
