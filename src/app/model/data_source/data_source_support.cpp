/*
 * Holds the client in the coroutine's frame until the exchange ends.
 */
#include "model/data_source/data_source_support.h"

namespace hv {

QCoro::Task<void> sendIgnoringBody(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    co_await client->exchange(std::move(request));
}

} // namespace hv
