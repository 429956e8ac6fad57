#pragma once

#include <QString>

#include "platform/http/client_options.h"

namespace hv {

// The bases and option sets of the program's REST clients.
class ApiClients final
{
public:
    ApiClients() = delete;

    // The gateway + "/heli/api": the shared client and the version client.
    static QString restBaseUrl();
    // The gateway + "/account/api/heli/company": replaces the shared client's base for account requests.
    static QString accountBaseUrl();

    // The shared client without its interceptors: JSON by default, 30 s / 30 s / 60 s.
    static ClientOptions sharedOptions();
    // The authorization server + "/connect", no default headers, 30 s each, no interceptors.
    static ClientOptions tokenClientOptions();
    // The REST base, no default headers, 30 s each, no interceptors (no bearer, no logout on 401).
    static ClientOptions versionClientOptions();
};

} // namespace hv
