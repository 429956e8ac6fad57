#pragma once

#include <optional>

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include "platform/http/http_headers.h"

namespace hv {

// Where the bearer token may go: only to the gateway's origin (scheme, host, effective port), and only
// over https unless the host is loopback. Attachment URLs are server data, so a token sent anywhere else
// could be stolen.
class BearerRule final
{
public:
    BearerRule() = delete;

    // Against the gateway of ServerOrigins.
    static bool allows(const QUrl &url);
    static bool allows(const QUrl &url, const QUrl &gateway);

    // Sets "authorization" to "Bearer " + token when the token may go to url, and removes it otherwise or
    // when there is no token at all. Every caller that sends a token goes through here.
    static void authorize(HttpHeaders &headers, const QUrl &url, const std::optional<QString> &token);
    // Whether the headers carry the bearer without a token ("Bearer " alone, as an empty token is set): the
    // server refuses such a request with 401, which signs the user out, so it is never sent.
    static bool lacksToken(const HttpHeaders &headers);

    static bool isLoopback(const QUrl &url);
    static bool sameOrigin(const QUrl &a, const QUrl &b);

    // Requests that carry a token must not follow a redirect to another origin; the others may follow
    // any redirect that does not leave https.
    static QNetworkRequest::RedirectPolicy redirectPolicy(bool carriesToken);
};

} // namespace hv
