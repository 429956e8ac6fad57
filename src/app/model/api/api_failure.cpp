/*
 * Turns a failed call into a self-contained value, so that later readers need neither the
 * exception nor the body. fromException unpacks a stored exception and hands a TransportError to
 * fromTransport, which gets the code from ApiError, lets apiFailureKindOf choose the kind and
 * copies the texts. The other factories have no reply to read and leave the lists empty.
 */
#include "model/api/api_failure.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kUnauthorized = 401;

ApiFailureKind apiFailureKindOf(const TransportError &error, const std::optional<ApiErrorType> &code)
{
    switch (error.kind()) {
    case TransportErrorKind::connectTimeout:
    case TransportErrorKind::sendTimeout:
    case TransportErrorKind::receiveTimeout:
    case TransportErrorKind::queueTimeout:
    case TransportErrorKind::connectionError:
        return ApiFailureKind::noNetwork;
    case TransportErrorKind::cancelled:
        return ApiFailureKind::cancelled;
    case TransportErrorKind::badResponse:
        // Tested before the code, so a 401 that carries an error code still counts as signed out.
        if (error.statusCode() == kUnauthorized) {
            return ApiFailureKind::signedOut;
        }
        // An unlisted code arrives as otherError and still makes a refusal; only a reply without a
        // text code is a server failure.
        return code ? ApiFailureKind::refused : ApiFailureKind::serverFailure;
    case TransportErrorKind::badCertificate:
    case TransportErrorKind::other:
        break;
    }
    return ApiFailureKind::serverFailure;
}

} // namespace

QString text_form::toString(ApiFailureKind value)
{
    return u"ApiFailureKind.%1"_s.arg(enumName(value));
}

ApiFailure ApiFailure::fromTransport(const TransportError &error)
{
    const std::optional<ApiErrorType> code = ApiError::codeOf(error);
    ApiFailure failure(apiFailureKindOf(error, code));
    // A 401 body may carry a code too; storing it would make isRefusal true for a signed-out
    // failure.
    if (failure._kind == ApiFailureKind::refused) {
        failure._code = code;
    }
    failure._transport = error;
    for (const auto &entry : enumTable(ApiErrorAdditionalInfoKey{})) {
        failure._lists.insert(entry.value, ApiError::getErrorAdditionalInfoList(error, entry.value));
    }
    failure._info = ApiError::getErrorAdditionalInfo(error);
    return failure;
}

ApiFailure ApiFailure::fromException(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so a null one skips to the
        // unreadable result.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const ApiFailure &sorted) {
        return sorted;
    } catch (const TransportError &transport) {
        return fromTransport(transport);
    } catch (...) { // anything else thrown while the reply was read
    }
    return unreadable();
}

ApiFailure ApiFailure::cancelled()
{
    ApiFailure failure(ApiFailureKind::cancelled);
    failure._info = ApiError::kFallbackText.toString();
    return failure;
}

ApiFailure ApiFailure::unreadable()
{
    ApiFailure failure(ApiFailureKind::unreadableReply);
    failure._info = ApiError::kFallbackText.toString();
    return failure;
}

ApiFailure ApiFailure::rejected()
{
    ApiFailure failure(ApiFailureKind::refused);
    // Set although no code was sent, so that each refused failure has one.
    failure._code = ApiErrorType::otherError;
    failure._info = ApiError::kFallbackText.toString();
    return failure;
}

ApiFailure ApiFailure::halfDone(ErrorDialogType dialog)
{
    ApiFailure failure(ApiFailureKind::halfDone);
    failure._halfDone = dialog;
    failure._info = ApiError::kFallbackText.toString();
    return failure;
}

QStringList ApiFailure::additionalInfoList(ApiErrorAdditionalInfoKey key) const
{
    // The default serves failures built without a transport error; a stored empty list is returned
    // empty.
    return _lists.value(key, {ApiError::kFallbackText.toString()});
}

} // namespace hv
