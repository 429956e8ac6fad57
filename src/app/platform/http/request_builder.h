#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include "platform/http/http_request.h"

class QHttpMultiPart;

namespace hv {

// Turns the parts of a request into bytes on the wire. Every name and value goes through one encoder,
// because QUrlQuery and a decoded QUrl::setQuery send "+" raw and servers read it as a blank.
class RequestBuilder final
{
public:
    RequestBuilder() = delete;

    // UTF-8, RFC 3986 unreserved characters kept, everything else %XX: query and form names and values.
    static QByteArray encode(QStringView text);
    // As encode, but the characters allowed inside a path segment stay, so ordinary ids travel
    // unchanged while "/", "?" and "#" cannot add segments or a query.
    static QByteArray encodePathValue(QStringView text);
    // "a=1&b=&b=2" in the given order.
    static QByteArray encodeParams(const OrderedParams &params);

    // The base an HttpRequest uses: the override when given (absolute as it is, relative resolved against
    // the client's base), else the client's base.
    static QString resolveBase(const QString &clientBase, const std::optional<QString> &override);
    // Base + path + one segment per path value, with every "//" after "scheme://" collapsed, then "?" and
    // the query.
    // Invalid when the result is not a well-formed URL.
    static QUrl buildUrl(QStringView base, QStringView path, const QStringList &pathValues, const OrderedParams &query);

    // The file name a multipart file part sends: the text after the last "/" or "\", so a local
    // folder never leaves the machine.
    static QString uploadFileName(QStringView path);
    // form-data; name="..."[; filename="..."] in UTF-8 with '"', CR and LF escaped as browsers do.
    static QByteArray contentDisposition(QStringView name, std::optional<QStringView> fileName);
    // The media type of a file part, by its name's extension.
    static QByteArray uploadContentType(QStringView fileName);
    // A multipart form whose file parts stream from disk; nullptr, with the path in unreadable, when a
    // file cannot be opened.
    static std::unique_ptr<QHttpMultiPart> multipart(const QList<MultipartPart> &parts, QString *unreadable);
};

} // namespace hv
