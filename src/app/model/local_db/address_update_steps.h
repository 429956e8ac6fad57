#pragma once

// What the address step's units share: the levels and the step in address_update.cpp, the block pass in
// address_update_blocks.cpp (its coroutines alone cost as much code generation as the rest).

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/update_run.h"
#include "platform/http/transport_error.h"

namespace hv::address_update_steps {

using RunPtr = std::shared_ptr<detail::UpdateRun>;

// The failure rule of the towns and the blocks: a cancel is ignored; any other failure raises hasError and
// logs the level's own text before the step fails.
template <class Reply>
std::optional<Reply> replyOrFailure(detail::UpdateRun &run, const Result<Reply> &result, const QString &failureText)
{
    if (result.isFailure() && result.exception()->kind() != TransportErrorKind::cancelled) {
        run.raise(&SetupLocalDbState::hasError);
        log.error(failureText);
    }
    return changeListReply(result);
}

// Resumes the block pass at the stored page, or starts it at page 1. Every page asks for the changes since
// the same updatedAt, the one this run read.
QCoro::Task<> fetchBlock1sPaginated(RunPtr run, QString updatedAt);

} // namespace hv::address_update_steps
