/*
 * Wraps each step so that its exception is stored, which lets awaitAll wait for them all before
 * rethrowing.
 */
#include "model/local_db/local_db_run.h"

#include <utility>

namespace hv {

void SideBySide::add(QCoro::Task<> step)
{
    // _first is shared, so the steps still reach it after the SideBySide has been moved.
    _steps.push_back(keepingFailure(std::move(step), _first));
}

QCoro::Task<> SideBySide::awaitAll(SideBySide steps)
{
    for (QCoro::Task<> &step : steps._steps) {
        co_await std::move(step);
    }
    if (steps._first->error) {
        std::rethrow_exception(steps._first->error);
    }
}

QCoro::Task<> SideBySide::keepingFailure(QCoro::Task<> step, std::shared_ptr<FirstFailure> first)
{
    try {
        co_await std::move(step);
    } catch (...) {
        if (!first->error) {
            first->error = std::current_exception();
        }
    }
}

} // namespace hv
