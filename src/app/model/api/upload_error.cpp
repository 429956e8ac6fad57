#include "model/api/upload_error.h"

#include <variant>

#include "common/util/json_type_error.h"
#include "model/entity/upload_error_result_entities.h"
#include "platform/http/transport_error.h"

namespace hv {

namespace {

constexpr int kBadRequest = 400;

// The body when the reply arrived as JSON; a body the client kept as text is no error body.
QJsonValue jsonBody(const TransportError &error)
{
    if (const auto &reply = error.reply()) {
        if (const auto *json = std::get_if<QJsonValue>(&reply->body)) {
            return *json;
        }
    }
    return {};
}

} // namespace

UploadError::UploadError(bool badResponse, int statusCode, const QJsonValue &body)
{
    if (!badResponse || statusCode != kBadRequest || !body.isObject()) {
        return;
    }
    ApiUploadErrorResultEntities entities;
    try {
        entities = fromJson<ApiUploadErrorResultEntities>(body.toObject());
    } catch (const JsonTypeError &) {
        return;
    }
    if (entities.errors.isEmpty()) {
        return;
    }
    const UploadErrorResultEntities &first = entities.errors.at(0);
    type = uploadErrorTypeFrom(first.code);
    if (type == UploadErrorType::dataError && first.additionalInfo) {
        messages = first.additionalInfo->buildErrorMessages();
        amountOfErrors = first.additionalInfo->amountOfErrors;
    }
}

UploadError::UploadError(const TransportError &error)
    : UploadError(error.kind() == TransportErrorKind::badResponse, error.statusCode(), jsonBody(error))
{}

} // namespace hv
