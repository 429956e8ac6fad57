#include "platform/http/reply_decoder.h"

#include <string>

#include <QJsonDocument>
#include <QJsonParseError>

namespace hv {

namespace {

// Objects and arrays, and values: every comma and every opened object or array, which is the number of
// array elements and object members less at most one per container. Strings are skipped with their
// escapes; the counts of a body that is not JSON do not matter, since it fails to parse anyway.
struct JsonCounts {
    qsizetype containers = 0;
    qsizetype values = 0;
};

JsonCounts countJson(QByteArrayView body)
{
    JsonCounts counts;
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++counts.containers;
            ++counts.values;
            break;
        case ',':
            ++counts.values;
            break;
        default:
            break;
        }
    }
    return counts;
}

// The body's first `limit` bytes at most. A body that reaches the limit may have been cut (here, or by the
// exchange, which keeps no more of an error body), so a character left incomplete at its end is dropped.
QByteArrayView keptPart(QByteArrayView body, qsizetype limit)
{
    if (body.size() < limit) {
        return body;
    }
    QByteArrayView kept = body.first(limit);
    qsizetype lead = kept.size() - 1;
    while (lead >= 0 && lead > kept.size() - 4 && (static_cast<unsigned char>(kept[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead < 0) {
        return kept;
    }
    const auto first = static_cast<unsigned char>(kept[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return kept.size() - lead < length ? kept.first(lead) : kept;
}

std::string refusal(const std::string &limit, const QString &request)
{
    return request.isEmpty() ? limit : limit + " (" + request.toStdString() + ")";
}

} // namespace

bool isJsonMediaType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray type =
        contentType.first(semicolon < 0 ? contentType.size() : semicolon).trimmed().toByteArray().toLower();
    if (type == "application/json") {
        return true;
    }
    return type.startsWith("application/") && type.endsWith("+json");
}

std::variant<QJsonValue, QString> replyBodyValue(QByteArrayView body, bool json)
{
    const QByteArrayView kept = keptPart(body, kKeptReplyBodyBytes);
    if (json) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(kept.toByteArray(), &error);
        if (error.error == QJsonParseError::NoError) {
            return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        }
    }
    return QString::fromUtf8(kept);
}

void checkJsonCounts(QByteArrayView body, const ReplyLimits &limits, const QString &request)
{
    const JsonCounts counts = countJson(body);
    if (counts.containers > limits.containers) {
        throw JsonTypeError(
            refusal("a reply of at most " + std::to_string(limits.containers) + " objects and arrays", request));
    }
    const qsizetype bySize = kContainersFreeOfSize + body.size() / kMinBytesPerContainer;
    if (counts.containers > bySize) {
        throw JsonTypeError(refusal("a reply of " + std::to_string(body.size()) + " bytes to hold at most " +
                                        std::to_string(bySize) + " objects and arrays",
                                    request));
    }
    if (counts.values > limits.values) {
        throw JsonTypeError(refusal("a reply of at most " + std::to_string(limits.values) + " values", request));
    }
}

bool isMalformedJson(const QByteArray &body, bool json, const ReplyLimits &limits, const QString &request)
{
    if (!json || body.isEmpty()) {
        return false;
    }
    checkJsonCounts(body, limits, request);
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error != QJsonParseError::NoError;
}

ParsedObject parseObjectBody(const QByteArray &body, bool json, const ReplyLimits &limits, const QString &request)
{
    if (body.isEmpty()) {
        return {false, std::nullopt, "a JSON object, not an empty body"};
    }
    if (!json) {
        return {true, std::nullopt, nullptr};
    }
    checkJsonCounts(body, limits, request);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return {true, std::nullopt, nullptr};
    }
    if (!document.isObject()) {
        return {false, std::nullopt, "a JSON object"};
    }
    return {false, document.object(), nullptr};
}

} // namespace hv
