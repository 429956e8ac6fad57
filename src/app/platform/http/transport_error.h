#pragma once

#include <array>
#include <exception>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include "common/util/enum_table.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"

namespace hv {

enum class TransportErrorKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    queueTimeout, // never got a connection: none of its host's moved a byte for as long as its limits allow
    badCertificate,
    badResponse, // a reply arrived with a status outside 200-299
    cancelled,
    connectionError,
    other,
};

constexpr auto enumTable(TransportErrorKind)
{
    using E = EnumEntry<TransportErrorKind>;
    return std::array{E{TransportErrorKind::connectTimeout, u"connectTimeout"},
                      E{TransportErrorKind::sendTimeout, u"sendTimeout"},
                      E{TransportErrorKind::receiveTimeout, u"receiveTimeout"},
                      E{TransportErrorKind::queueTimeout, u"queueTimeout"},
                      E{TransportErrorKind::badCertificate, u"badCertificate"},
                      E{TransportErrorKind::badResponse, u"badResponse"},
                      E{TransportErrorKind::cancelled, u"cancelled"},
                      E{TransportErrorKind::connectionError, u"connectionError"},
                      E{TransportErrorKind::other, u"other"}};
}

// The request an error belongs to. Header values and the body are never kept: they may hold the token,
// a password or the client secret.
struct TransportRequest {
    QByteArray method{};
    QUrl url{};                      // without user info
    QList<QByteArray> headerNames{}; // lower-cased
    HttpLimits limits{};
};

// A reply's body as an error keeps it: JSON when the reply declared JSON and it parsed, else its text; its bytes,
// unread, for a call that reads its refusals itself.
using ReplyBody = std::variant<QJsonValue, QString, QByteArray>;

// A reply as it arrived: the status, the body and the header fields.
struct TransportReply {
    int statusCode = 0;
    ReplyBody body{};
    HttpHeaders headers{};
};

// The failure of one HTTP exchange, with the reply when one arrived. Its message and text form name only
// the kind, the method, the URL and the status; the reply body stays data for the error-body readers.
class TransportError final : public std::exception
{
public:
    explicit TransportError(TransportErrorKind kind, std::optional<TransportReply> reply = std::nullopt,
                            std::optional<TransportRequest> request = std::nullopt);

    TransportErrorKind kind() const { return _kind; }
    const std::optional<TransportRequest> &request() const { return _request; }
    const std::optional<TransportReply> &reply() const { return _reply; }
    // The reply's status, or 0 when no reply arrived.
    int statusCode() const { return _reply ? _reply->statusCode : 0; }
    // For logs: "badResponse: GET http://host/path (status 404)".
    const QString &message() const { return _message; }

    const char *what() const noexcept override { return _what.constData(); }

private:
    TransportErrorKind _kind;
    std::optional<TransportRequest> _request;
    std::optional<TransportReply> _reply;
    QString _message;
    QByteArray _what;
};

// "TransportError(badResponse: GET http://host/path (status 404))"
[[nodiscard]] QString toString(const TransportError &error);

} // namespace hv
