/*
 * Composes an error's text once, at construction, from its kind and, when present, the request's
 * method and URL and the reply's status.
 */
#include "platform/http/transport_error.h"

#include <utility>

namespace hv {

namespace {

QString describe(TransportErrorKind kind, const std::optional<TransportRequest> &request,
                 const std::optional<TransportReply> &reply)
{
    QString text = enumName(kind).toString();
    if (request) {
        text += u": " + QString::fromLatin1(request->method) + u' ' +
                request->url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    }
    if (reply) {
        text += u" (status " + QString::number(reply->statusCode) + u')';
    }
    return text;
}

} // namespace

// Members initialise in declaration order, so describe reads the stored request and reply, not the
// moved-from parameters, and _what encodes the finished _message.
TransportError::TransportError(TransportErrorKind kind, std::optional<TransportReply> reply,
                               std::optional<TransportRequest> request)
    : _kind(kind), _request(std::move(request)), _reply(std::move(reply)), _message(describe(_kind, _request, _reply)),
      _what(_message.toUtf8())
{
    // The message already omits user info; this removes it from the URL that request() hands out.
    if (_request) {
        _request->url = _request->url.adjusted(QUrl::RemoveUserInfo);
    }
}

QString toString(const TransportError &error)
{
    return u"TransportError(" + error.message() + u')';
}

} // namespace hv
