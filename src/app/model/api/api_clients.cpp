/*
 * Asks ServerOrigins for the host on each call and keeps no copy; the option sets are plain values
 * whose empty last member holds the interceptors, which AppDio::create fills in for the shared
 * client.
 */
#include "model/api/api_clients.h"

#include <chrono>

#include "platform/http/server_origins.h"

namespace hv {

using namespace std::chrono_literals;

QString ApiClients::restBaseUrl()
{
    return ServerOrigins::gateway() + u"/heli/api";
}

QString ApiClients::accountBaseUrl()
{
    return ServerOrigins::gateway() + u"/account/api/heli/company";
}

ClientOptions ApiClients::sharedOptions()
{
    return {restBaseUrl(), {{"content-type", "application/json"}}, {30s, 30s, 60s}, {}};
}

ClientOptions ApiClients::tokenClientOptions()
{
    return {ServerOrigins::authServer() + u"/connect", {}, {30s, 30s, 30s}, {}};
}

ClientOptions ApiClients::versionClientOptions()
{
    return {restBaseUrl(), {}, {30s, 30s, 30s}, {}};
}

} // namespace hv
