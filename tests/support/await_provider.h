#pragma once

#include <chrono>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "state/provider.h"
#include "support/await_task.h"

namespace hv::test {

namespace detail {

template <class Awaiter>
auto awaitedValue(Awaiter awaiter) -> QCoro::Task<std::remove_cvref_t<decltype(awaiter.await_resume())>>
{
    co_return co_await std::move(awaiter);
}

} // namespace detail

// The async provider's value (or its error, rethrown), with the event loop running meanwhile under
// awaitTask's time limit.
template <class P>
auto awaitProvider(ProviderContainer &container, const P &provider,
                   std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return awaitTask(detail::awaitedValue(container.future(provider)), limit);
}

} // namespace hv::test
