#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/http/http_client.h"
#include "platform/http/http_request.h"

namespace hv {

// An operation without a reply value: any 2xx succeeds, whatever its body holds, since nothing reads it.
QCoro::Task<void> sendIgnoringBody(std::shared_ptr<HttpClient> client, HttpRequest request);

} // namespace hv
