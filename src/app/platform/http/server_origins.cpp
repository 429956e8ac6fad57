/*
 * Answers each origin at call time: the override from one process-wide pair, or the build setting
 * while that override is empty. One mutex guards the pair for readers and writer alike.
 */
#include "platform/http/server_origins.h"

#include <mutex>

#include "common/util/build_settings.h"

namespace hv {

namespace {

struct Origins {
    QString gateway;
    QString authServer;
};

std::mutex originsMutex;
Origins &overridden()
{
    static Origins origins;
    return origins;
}

} // namespace

QString ServerOrigins::gateway()
{
    const std::scoped_lock lock(originsMutex);
    const QString &origin = overridden().gateway;
    // The returned copy is made before the lock is released, so a concurrent use() cannot change
    // it.
    return origin.isEmpty() ? BuildSettings::apiGatewayBaseUrl() : origin;
}

QString ServerOrigins::authServer()
{
    const std::scoped_lock lock(originsMutex);
    const QString &origin = overridden().authServer;
    return origin.isEmpty() ? BuildSettings::authServerBaseUrl() : origin;
}

void ServerOrigins::use(const QString &gateway, const QString &authServer)
{
    const std::scoped_lock lock(originsMutex);
    overridden() = {gateway, authServer};
}

} // namespace hv
