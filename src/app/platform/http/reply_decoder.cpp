#include "platform/http/reply_decoder.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace hv {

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

std::variant<QJsonValue, QString> replyBodyValue(const QByteArray &body, bool json)
{
    if (json) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError) {
            return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        }
    }
    return QString::fromUtf8(body);
}

bool isMalformedJson(const QByteArray &body, bool json)
{
    if (!json || body.isEmpty()) {
        return false;
    }
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error != QJsonParseError::NoError;
}

ParsedObject parseObjectBody(const QByteArray &body, bool json)
{
    if (body.isEmpty()) {
        return {false, std::nullopt, "a JSON object, not an empty body"};
    }
    if (!json) {
        return {true, std::nullopt, nullptr};
    }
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
