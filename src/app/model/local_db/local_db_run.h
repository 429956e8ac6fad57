#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "platform/http/transport_error.h"
#include "state/result.h"

namespace hv {

// The records of a reply's list, [] when the reply has none.
template <class Records>
QList<typename Records::value_type> listOf(const std::optional<Records> &records)
{
    return records ? records->list() : QList<typename Records::value_type>{};
}

template <class R>
QList<std::shared_ptr<R>> listOf(const ConstList<std::shared_ptr<R>> &records)
{
    return records.list();
}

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

// Steps that run side by side: each starts when it is created and is handed over at once, so the failure
// kept is the one that occurred first. awaitAll waits for every step, so none is left unawaited when
// another fails, then rethrows that failure.
class SideBySide final
{
public:
    SideBySide() = default;
    SideBySide(SideBySide &&) noexcept = default;
    SideBySide &operator=(SideBySide &&) noexcept = default;
    ~SideBySide() = default;
    Q_DISABLE_COPY(SideBySide)

    void add(QCoro::Task<> step);
    static QCoro::Task<> awaitAll(SideBySide steps);

private:
    struct FirstFailure {
        std::exception_ptr error;
    };
    static QCoro::Task<> keepingFailure(QCoro::Task<> step, std::shared_ptr<FirstFailure> first);

    std::shared_ptr<FirstFailure> _first = std::make_shared<FirstFailure>();
    std::vector<QCoro::Task<>> _steps;
};

} // namespace hv
