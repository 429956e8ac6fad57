#include "platform/resume_later.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace hv {

void resumeLater(std::vector<std::coroutine_handle<>> waiters)
{
    if (waiters.empty()) {
        return;
    }
    auto resume = [waiters = std::move(waiters)] {
        for (const auto waiter : waiters) {
            waiter.resume();
        }
    };
    if (auto *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
    } else {
        resume();
    }
}

} // namespace hv
