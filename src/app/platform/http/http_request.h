#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/util/record.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"
#include "platform/http/reply_limits.h"

namespace hv {

// Name and value pairs in the order the endpoint lists them (query strings and form bodies).
class OrderedParams final
{
public:
    using Entry = QPair<QString, QString>;

    OrderedParams &add(const QString &name, const QString &value);
    OrderedParams &add(const QString &name, qint64 value);
    // An absent optional value leaves the name out; an empty text is still sent.
    OrderedParams &addOptional(const QString &name, const std::optional<QString> &value);
    // One entry per element, in order; an empty list adds nothing.
    OrderedParams &addList(const QString &name, const QStringList &values);
    OrderedParams &addList(const QString &name, const QList<qint64> &values);

    [[nodiscard]] const QList<Entry> &entries() const { return _entries; }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }

private:
    QList<Entry> _entries;
};

// One part of a multipart form: a text field, or a file streamed from its path.
struct MultipartPart {
    QString name{};
    QString text{};
    std::optional<QString> filePath{};

    static MultipartPart field(QString name, QString text) { return {std::move(name), std::move(text), {}}; }
    static MultipartPart file(QString name, QString path) { return {std::move(name), {}, std::move(path)}; }
};

// A request body. The kind sets the Content-Type and replaces the client's default one.
class HttpBody final
{
public:
    struct None {};
    struct Json {
        QByteArray bytes{};
    };
    struct Form {
        OrderedParams fields{};
    };
    struct Multipart {
        QList<MultipartPart> parts{};
    };
    using Content = std::variant<None, Json, Form, Multipart>;

    HttpBody() = default;

    // A record's JSON form with its keys in declaration order, in nested records and lists of them too.
    template <Record R>
    static HttpBody json(const R &record)
    {
        return jsonBytes(encodeOrdered(record));
    }
    // Named fields in order; fields whose value is null or undefined are left out. A nested object given as a
    // QJsonValue has its keys sorted: a record's fields go through the overload below.
    static HttpBody fields(const JsonFields &fields);
    // A record's fields in declaration order, nested records' too; its fields whose value is null are left out.
    template <Record R>
    static HttpBody fields(const R &record)
    {
        return jsonBytes(encodeOrderedPresent(record));
    }
    static HttpBody jsonBytes(QByteArray bytes);
    static HttpBody form(OrderedParams fields);
    static HttpBody multipart(QList<MultipartPart> parts);

    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] bool isEmpty() const { return std::holds_alternative<None>(_content); }

private:
    explicit HttpBody(Content content) : _content(std::move(content)) {}

    Content _content{};
};

// One call of a data source. The URL is the base (the client's, or baseUrl when given), the path, the
// encoded path values and the query.
struct HttpRequest {
    QByteArray method = "GET";
    QString path{};
    // Appended to the path in order, each as one more segment ("/v1/users" or "/v1/users/" with "u1" both
    // give "/v1/users/u1"); each is percent-encoded so it stays one segment.
    QStringList pathValues{};
    OrderedParams query{};
    HttpBody body{};
    // Headers of this call, applied over the client's defaults.
    HttpHeaders headers{};
    // Replaces the client's limits for this call.
    std::optional<HttpLimits> limits{};
    // Replaces the client's base: absolute as it is, relative resolved against the client's base.
    std::optional<QString> baseUrl{};
    std::optional<CancellationToken> cancelToken{};
    // Replaces the client's limits on the reply for this call (its body's size, and what the body may hold).
    std::optional<ReplyLimits> replyLimits{};
    // Keeps a refusal's body (a status outside 2xx) within this call's reply limits instead of its first
    // kKeptReplyBodyBytes, and leaves it unread (its bytes in TransportReply::body): for a refusal that lists
    // everything it refused, which its caller reads under the same limits, on a worker when it is large.
    bool refusalWithinReplyLimits = false;
};

} // namespace hv
