#pragma once

#include <QString>

namespace hv {

// The origins of the gateway and the authorization server: the build settings' unless a test or the
// benchmark points the program at servers on free local ports. Every client base, the bearer rule and the
// tile URLs follow them.
class ServerOrigins final
{
public:
    ServerOrigins() = delete;

    static QString gateway();
    static QString authServer();
    // Replaces both; empty texts go back to the build settings.
    static void use(const QString &gateway, const QString &authServer);
};

} // namespace hv
