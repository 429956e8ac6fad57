/*
 * Writes an exception caught by guardedSteps to the shared log.
 */
#include "ui/account/account_request_notifier.h"

#include "common/util/log.h"

namespace hv {

void logUnreadableReply(const std::exception &error)
{
    log.error(error);
}

} // namespace hv
