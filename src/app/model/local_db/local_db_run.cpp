#include "model/local_db/local_db_run.h"

#include <utility>

namespace hv {

QCoro::Task<> keepingFailure(QCoro::Task<> step, std::shared_ptr<FirstFailure> first)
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
