#pragma once

#include <array>
#include <exception>
#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "common/constant/error_dialog_type.h"
#include "common/util/enum_table.h"
#include "model/api/api_error.h"
#include "platform/http/transport_error.h"
#include "state/async_value.h"

namespace hv {

// What became of a failed server request, as the screens tell it apart.
enum class ApiFailureKind {
    noNetwork,       // no reply: the connection failed or timed out
    signedOut,       // the server no longer accepts the session (401)
    refused,         // the server answered with one of its error codes
    serverFailure,   // any other status outside 200-299, or a transport fault that is not the network's
    unreadableReply, // a reply arrived but could not be decoded
    cancelled,
    halfDone, // a change of several requests stopped after the first was made (an account without its link)
};

constexpr auto enumTable(ApiFailureKind)
{
    using E = EnumEntry<ApiFailureKind>;
    return std::array{E{ApiFailureKind::noNetwork, u"noNetwork"},
                      E{ApiFailureKind::signedOut, u"signedOut"},
                      E{ApiFailureKind::refused, u"refused"},
                      E{ApiFailureKind::serverFailure, u"serverFailure"},
                      E{ApiFailureKind::unreadableReply, u"unreadableReply"},
                      E{ApiFailureKind::cancelled, u"cancelled"},
                      E{ApiFailureKind::halfDone, u"halfDone"}};
}

namespace text_form {
// "ApiFailureKind.refused"
[[nodiscard]] QString toString(ApiFailureKind value);
} // namespace text_form

// A failed request read once: its kind, the server's code when it refused, the transport error when there
// is one, and the texts the refusal's additional information carries. Widgets switch on it; none of them
// rethrows an exception or reads the error body. A notifier that sorts its failure itself fails its state with
// the ApiFailure (`failed(std::make_exception_ptr(failure))`), and fromException hands it back as it was.
class ApiFailure final
{
public:
    static ApiFailure fromTransport(const TransportError &error);
    // The failure an error state holds: an ApiFailure, a TransportError, or anything else that was thrown while
    // the reply was read (an unreadable reply).
    static ApiFailure fromException(const std::exception_ptr &error);
    static ApiFailure cancelled();
    static ApiFailure unreadable();
    // The server answered, but did not accept the change ("success": false): a refusal without a code.
    static ApiFailure rejected();
    // The first requests of a change were made and a later one failed; `dialog` tells the user what is left.
    static ApiFailure halfDone(ErrorDialogType dialog);

    [[nodiscard]] ApiFailureKind kind() const { return _kind; }
    // The server's code when it refused, otherError for a code no screen tells apart.
    [[nodiscard]] const std::optional<ApiErrorType> &code() const { return _code; }
    [[nodiscard]] bool isRefusal(ApiErrorType code) const { return _code == code; }
    [[nodiscard]] const std::optional<TransportError> &transportError() const { return _transport; }
    // The dialog of a half-done change; none for the other kinds.
    [[nodiscard]] const std::optional<ErrorDialogType> &halfDoneDialog() const { return _halfDone; }

    // The entries of the additional information's list under the key, or a list holding only
    // ApiError::kFallbackText.
    [[nodiscard]] QStringList additionalInfoList(ApiErrorAdditionalInfoKey key) const;
    // The text under "accoutAttributeName", or ApiError::kFallbackText.
    [[nodiscard]] const QString &additionalInfo() const { return _info; }

private:
    explicit ApiFailure(ApiFailureKind kind) : _kind(kind) {}

    ApiFailureKind _kind;
    std::optional<ApiErrorType> _code;
    std::optional<TransportError> _transport;
    std::optional<ErrorDialogType> _halfDone;
    QMap<ApiErrorAdditionalInfoKey, QStringList> _lists;
    QString _info;
};

// The failure of an error state.
template <class T>
[[nodiscard]] ApiFailure failureOf(const AsyncValue<T> &value)
{
    return ApiFailure::fromException(value.error());
}

} // namespace hv
