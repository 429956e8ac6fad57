/*
 * Reads a failed call's error body on demand. Each check and lookup runs through bodyObject, which
 * gets a JSON object out of whichever form the reply body is held in, and firstEntry, which takes
 * the first element of its "errors" array; codeOf and additionalInfo then read one field of that
 * entry. A step that does not find the expected shape hands on an empty optional, which ends as a
 * false check or as the fallback text. Nothing is kept between calls, so each one decodes a text
 * body anew.
 */
#include "model/api/api_error.h"

#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/util/number_text.h"
#include "platform/http/transport_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The body as a JSON object: a decoded object as it is, a text (or a JSON string, or the bytes of a body left
// unread) decoded from its content.
std::optional<QJsonObject> bodyObject(const TransportError &error)
{
    if (!error.reply()) {
        return std::nullopt;
    }
    const auto &body = error.reply()->body;
    QByteArray text;
    if (const auto *json = std::get_if<QJsonValue>(&body)) {
        if (json->isObject()) {
            return json->toObject();
        }
        // A JSON string may itself hold the encoded object, so it is decoded once more below; an
        // array, number, boolean or null cannot.
        if (!json->isString()) {
            return std::nullopt;
        }
        text = json->toString().toUtf8();
    } else if (const auto *bytes = std::get_if<QByteArray>(&body)) {
        text = *bytes;
    } else {
        // std::get throws on a mismatch, so a further body type would need its own branch above.
        text = std::get<QString>(body).toUtf8();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // An empty text is a parse error, and a top-level array parses but is no object; both give
    // nothing.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<QJsonObject> firstEntry(const TransportError &error)
{
    const auto body = bodyObject(error);
    if (!body) {
        return std::nullopt;
    }
    const QJsonValue errors = body->value(u"errors");
    // Only the first element counts: if it is not an object, later ones are not tried.
    if (!errors.isArray() || errors.toArray().isEmpty() || !errors.toArray().first().isObject()) {
        return std::nullopt;
    }
    return errors.toArray().first().toObject();
}

QString numberText(double value)
{
    // toInteger gives the default 0 for a value that is not a whole number in range, and the
    // comparison exposes that: 12.0 gives 12 and the text "12", while 2.5 gives 0, differs, and
    // goes to the decimal form.
    const qint64 integer = QJsonValue(value).toInteger(0);
    if (static_cast<double>(integer) == value) {
        return QString::number(integer);
    }
    return shortestDecimalText(value);
}

// Texts as they are, numbers in decimal, anything else as compact JSON.
QString apiErrorEntryText(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return numberText(value.toDouble());
    }
    // A QJsonDocument holds only an array or an object, so the value is wrapped in an array and
    // the brackets are cut off: true becomes "[true]", six bytes, of which the middle four stay.
    const QJsonArray wrapped{value};
    const QByteArray json = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

bool hasType(const TransportError &error, ApiErrorType type)
{
    // An empty optional equals no type, so an error without a code does not even match otherError.
    return ApiError::codeOf(error) == type;
}

std::optional<QJsonValue> additionalInfo(const TransportError &error, QStringView key)
{
    const auto entry = firstEntry(error);
    if (!entry) {
        return std::nullopt;
    }
    const QJsonValue info = entry->value(u"additionalInfo");
    // The contains test keeps a missing key apart from one holding null; null is handed on and
    // fails the callers' type checks.
    if (!info.isObject() || !info.toObject().contains(key)) {
        return std::nullopt;
    }
    return info.toObject().value(key);
}

} // namespace

ApiErrorType apiErrorTypeFrom(QStringView code)
{
    return enumFromCode(code, ApiErrorType::otherError);
}

QString text_form::toString(ApiErrorType value)
{
    return u"ApiErrorType.%1"_s.arg(enumName(value));
}

QString text_form::toString(ApiErrorAdditionalInfoKey value)
{
    return u"ApiErrorAdditionalInfoKey.%1"_s.arg(enumName(value));
}

std::optional<ApiErrorType> ApiError::codeOf(const TransportError &error)
{
    const auto entry = firstEntry(error);
    if (!entry) {
        return std::nullopt;
    }
    // Every server code is a text, so a code of another type matches none.
    const QJsonValue code = entry->value(u"code");
    if (!code.isString()) {
        return std::nullopt;
    }
    return apiErrorTypeFrom(code.toString());
}

bool ApiError::isUserAlreadyExists(const TransportError *error)
{
    return error && isUserAlreadyExists(*error);
}

bool ApiError::isUserAlreadyExists(const TransportError &error)
{
    return hasType(error, ApiErrorType::userAlreadyExists);
}

bool ApiError::isLocationGroupAlreadyExists(const TransportError &error)
{
    return hasType(error, ApiErrorType::locationGroupNameAlreadyInUse);
}

bool ApiError::isLocationGroupReferenceExists(const TransportError &error)
{
    return hasType(error, ApiErrorType::locationGroupReferenceExist);
}

bool ApiError::isAccountAttributeReferenceExist(const TransportError &error)
{
    return hasType(error, ApiErrorType::accountAttributeReferenceExist);
}

bool ApiError::isLocationAlreadyExists(const TransportError &error)
{
    return hasType(error, ApiErrorType::locationNameAlreadyInUse);
}

bool ApiError::isInsufficientNumberOfLocations(const TransportError &error)
{
    return hasType(error, ApiErrorType::insufficientNumberOfLocations);
}

bool ApiError::isDuplicatedGpsError(const TransportError &error)
{
    return hasType(error, ApiErrorType::duplicateGpsNumber);
}

QStringList ApiError::getErrorAdditionalInfoList(const TransportError &error, ApiErrorAdditionalInfoKey key)
{
    const auto value = additionalInfo(error, enumName(key));
    // An empty array passes this test and gives an empty list, not the fallback.
    if (!value || !value->isArray()) {
        return {kFallbackText.toString()};
    }
    QStringList texts;
    for (const QJsonValue &entry : value->toArray()) {
        texts.append(apiErrorEntryText(entry));
    }
    return texts;
}

QString ApiError::getErrorAdditionalInfo(const TransportError &error)
{
    const auto value = additionalInfo(error, u"accoutAttributeName");
    if (!value || !value->isString()) {
        return kFallbackText.toString();
    }
    return value->toString();
}

} // namespace hv
