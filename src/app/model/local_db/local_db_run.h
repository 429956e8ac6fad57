#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/http/transport_error.h"
#include "state/result.h"

namespace hv {

// A step of a fill or an update that failed; its text is what the log shows after "fetch diff error: ".
class LocalDbStepError final : public std::runtime_error
{
public:
    explicit LocalDbStepError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The reply of a change-list request, or nothing when the request was cancelled: a cancel is never an
// error, the step goes on without applying or storing anything. Any other failure throws with the
// transport error's message.
template <class Reply>
std::optional<Reply> changeListReply(const Result<Reply> &result)
{
    if (result.isSuccess()) {
        return result.value();
    }
    const TransportError &error = *result.exception();
    if (error.kind() == TransportErrorKind::cancelled) {
        return std::nullopt;
    }
    throw LocalDbStepError(error.message());
}

// The first failure among steps that run side by side, in the order the failures occurred.
struct FirstFailure {
    std::exception_ptr error;
};

// Runs a step to its end and keeps its failure instead of throwing it, so that a caller awaiting several
// steps in turn never leaves one unawaited.
QCoro::Task<> keepingFailure(QCoro::Task<> step, std::shared_ptr<FirstFailure> first);

} // namespace hv
