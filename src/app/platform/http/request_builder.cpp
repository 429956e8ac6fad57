#include "platform/http/request_builder.h"

#include <algorithm>

#include <QFile>
#include <QHttpMultiPart>
#include <QMimeDatabase>

#include "platform/http/send_once_body.h"

namespace hv {

namespace {

// The pchar characters of RFC 3986 besides the unreserved ones.
constexpr char kPathExtras[] = "!$&'()*+,;=:@";

// A quoted header value: '"' and every control character (C0, DEL, and C1 as its UTF-8 bytes) are
// percent-escaped, so no name can end the value or the header early.
QByteArray escapeQuoted(QStringView text)
{
    QByteArray out;
    for (const char32_t point : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&point, 1).toUtf8();
        const bool escaped = point == U'"' || point < 0x20 || (point >= 0x7F && point <= 0x9F);
        out += escaped ? bytes.toPercentEncoding() : bytes;
    }
    return out;
}

} // namespace

QByteArray RequestBuilder::encode(QStringView text)
{
    return text.toUtf8().toPercentEncoding();
}

QByteArray RequestBuilder::encodePathValue(QStringView text)
{
    return text.toUtf8().toPercentEncoding(kPathExtras);
}

QByteArray RequestBuilder::encodeParams(const OrderedParams &params)
{
    QByteArray out;
    for (const auto &[name, value] : params.entries()) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += encode(name) + '=' + encode(value);
    }
    return out;
}

QString RequestBuilder::resolveBase(const QString &clientBase, const std::optional<QString> &override)
{
    if (!override || override->isEmpty()) {
        return clientBase;
    }
    const QUrl url(*override);
    if (!url.isRelative()) {
        return *override;
    }
    return QUrl(clientBase).resolved(url).toString(QUrl::FullyEncoded);
}

QUrl RequestBuilder::buildUrl(QStringView base, QStringView path, const QStringList &pathValues,
                              const OrderedParams &query)
{
    // Each value is a segment of its own, whether or not the path ends in "/": the collapse below removes
    // the doubled slash, and an encoded value holds no "/" that it could collapse.
    QByteArray joined = base.toUtf8() + path.toUtf8();
    for (const QString &value : pathValues) {
        joined += '/' + encodePathValue(value);
    }
    const qsizetype schemeEnd = joined.indexOf("://");
    const qsizetype from = schemeEnd < 0 ? 0 : schemeEnd + 3;
    QByteArray rest = joined.mid(from);
    while (rest.contains("//")) {
        rest.replace("//", "/");
    }
    joined = joined.left(from) + rest;
    if (!query.isEmpty()) {
        joined += '?' + encodeParams(query);
    }
    return QUrl::fromEncoded(joined, QUrl::StrictMode);
}

QString RequestBuilder::uploadFileName(QStringView path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1).toString();
}

QByteArray RequestBuilder::contentDisposition(QStringView name, std::optional<QStringView> fileName)
{
    QByteArray out = "form-data; name=\"" + escapeQuoted(name) + '"';
    if (fileName) {
        out += "; filename=\"" + escapeQuoted(*fileName) + '"';
    }
    return out;
}

QByteArray RequestBuilder::uploadContentType(QStringView fileName)
{
    static const QMimeDatabase database;
    return database.mimeTypeForFile(fileName.toString(), QMimeDatabase::MatchExtension).name().toUtf8();
}

std::unique_ptr<QHttpMultiPart> RequestBuilder::multipart(const QList<MultipartPart> &parts, QString *unreadable)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const MultipartPart &part : parts) {
        QHttpPart httpPart;
        if (!part.filePath) {
            httpPart.setRawHeader("Content-Disposition", contentDisposition(part.name, std::nullopt));
            httpPart.setBody(part.text.toUtf8());
            form->append(httpPart);
            continue;
        }
        // Bulk archives reach 1 GiB: stream the file instead of reading it.
        auto *file = new SendOnceFile(*part.filePath, form.get());
        if (!file->open(QIODevice::ReadOnly)) {
            if (unreadable) {
                *unreadable = *part.filePath;
            }
            return nullptr;
        }
        const QString fileName = uploadFileName(*part.filePath);
        httpPart.setRawHeader("Content-Disposition", contentDisposition(part.name, fileName));
        httpPart.setRawHeader("Content-Type", uploadContentType(fileName));
        httpPart.setBodyDevice(file);
        form->append(httpPart);
    }
    return form;
}

} // namespace hv
