#pragma once

#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "platform/resume_later.h"

namespace hv::test::fake_detail {

// The fake servers answer on a later turn. The application's end resumes every waiter still suspended, and by
// then the test object and its servers are gone: an answer resumed after its server throws instead of reading
// it. A server holds a `ServerLife` for this; an answer that reads the server after the wait holds it in a
// local first, as the fake repository may be gone too.
struct ServerLife {
    std::shared_ptr<const int> token = std::make_shared<const int>(0);
};

inline QCoro::Task<> laterTurn(const ServerLife &server)
{
    // Read before the first suspension: the server may be gone when the wait ends.
    const std::weak_ptr<const int> alive = server.token;
    co_await NextTurn{};
    if (alive.expired()) {
        throw std::runtime_error("the test's fake server is gone");
    }
}

} // namespace hv::test::fake_detail
