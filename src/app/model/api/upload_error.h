#pragma once

#include <QJsonValue>
#include <QStringList>

#include "common/constant/upload_error_type.h"

namespace hv {

class TransportError;

// Why a bulk registration failed, as the registration screen shows it: the kind and, for a DataError,
// one line per faulty row with the server's count of errors.
class UploadError final
{
public:
    UploadError() = default;
    // A failure found before any request (archive too large, no RP.csv).
    explicit UploadError(UploadErrorType kind) : type(kind) {}
    // Only a bad response with status 400 and an error body says more than otherError; the first
    // error decides the kind. Any body that does not decode keeps the defaults.
    UploadError(bool badResponse, int statusCode, const QJsonValue &body);
    explicit UploadError(const TransportError &error);

    UploadErrorType type = UploadErrorType::otherError;
    QStringList messages;
    qint64 amountOfErrors = 0;
};

} // namespace hv
