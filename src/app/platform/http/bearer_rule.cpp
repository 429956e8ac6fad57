/*
 * Decides from a URL's scheme, host and port whether a request may carry the token, and edits the
 * authorization header to match. authorize asks allows, which joins sameOrigin with the
 * https-or-loopback test; no state is kept between calls.
 */
#include "platform/http/bearer_rule.h"

#include <QHostAddress>

#include "platform/http/server_origins.h"

namespace hv {

namespace {

int effectivePort(const QUrl &url)
{
    // A missing port counts as the scheme's default, so an https URL without a port and one with
    // :443 both give 443.
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

} // namespace

bool BearerRule::allows(const QUrl &url)
{
    return allows(url, QUrl(ServerOrigins::gateway()));
}

bool BearerRule::allows(const QUrl &url, const QUrl &gateway)
{
    if (!url.isValid() || !sameOrigin(url, gateway)) {
        return false;
    }
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || isLoopback(url);
}

void BearerRule::authorize(HttpHeaders &headers, const QUrl &url, const std::optional<QString> &token)
{
    // Removed first, so that a value set earlier does not survive when the token is absent or not
    // allowed.
    headers.remove("authorization");
    if (token && allows(url)) {
        headers.set("authorization", "Bearer " + token->toUtf8());
    }
}

bool BearerRule::lacksToken(const HttpHeaders &headers)
{
    const std::optional<QByteArray> value = headers.value("authorization");
    return value && value->trimmed().compare("Bearer", Qt::CaseInsensitive) == 0;
}

bool BearerRule::isLoopback(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host == u"localhost") {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool BearerRule::sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower() || (scheme != u"http" && scheme != u"https")) {
        return false;
    }
    // QUrl lower-cases registered host names, so "EXAMPLE.com" and "example.com" compare equal.
    return !a.host().isEmpty() && a.host() == b.host() && effectivePort(a) == effectivePort(b);
}

QNetworkRequest::RedirectPolicy BearerRule::redirectPolicy(bool carriesToken)
{
    return carriesToken ? QNetworkRequest::SameOriginRedirectPolicy : QNetworkRequest::NoLessSafeRedirectPolicy;
}

} // namespace hv
