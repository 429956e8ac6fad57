#pragma once

#include <memory>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "common/constant/upload_error_type.h"
#include "model/data_source/reply_kinds.h"

namespace hv {

class TransportError;
struct ApiUploadErrorResultEntities;

// Why a bulk registration failed, as the registration screen shows it: the kind and, for a DataError,
// one line per faulty row with the server's count of errors.
class UploadError final
{
public:
    UploadError() = default;
    // A failure found before any request (archive too large, no RP.csv).
    explicit UploadError(UploadErrorType kind) : type(kind) {}
    // Only a bad response with status 400 and a JSON error body says more than otherError; the first error decides
    // the kind. The body is read under `limits`, the reply limits of the refused call. A DataError is read row by
    // row: the server's count (without one, the rows listed) and the texts of the rows that decode, at most
    // `limits.elements`, however far the body goes (a list longer than the limits allow, a body cut at their size,
    // a faulty row); any other refusal decodes whole or keeps the defaults. Reads the body on this thread.
    explicit UploadError(const TransportError &error, const ReplyLimits &limits = kBulkRegistrationReplyLimits);

    // As the constructor, with a large body read on a worker as the client reads a large reply.
    static QCoro::Task<UploadError> read(std::shared_ptr<const TransportError> error,
                                         ReplyLimits limits = kBulkRegistrationReplyLimits);

    UploadErrorType type = UploadErrorType::otherError;
    QStringList messages;
    qint64 amountOfErrors = 0;

private:
    void take(const ApiUploadErrorResultEntities &entities);
};

} // namespace hv
