#include "platform/resume_later.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace hv {

namespace {

using Waiters = std::vector<std::coroutine_handle<>>;

// The waiters posted and not resumed yet, by batch.
struct Pending {
    std::mutex mutex;
    std::map<quint64, Waiters> batches;
    quint64 next = 0;
    bool endHooked = false;
};

Pending &pending()
{
    static Pending instance;
    return instance;
}

void resumeAll(const Waiters &waiters)
{
    for (const auto waiter : waiters) {
        waiter.resume();
    }
}

std::optional<Waiters> take(std::optional<quint64> batch)
{
    Pending &all = pending();
    const std::scoped_lock lock(all.mutex);
    const auto found = batch ? all.batches.find(*batch) : all.batches.begin();
    if (found == all.batches.end()) {
        return std::nullopt;
    }
    Waiters waiters = std::move(found->second);
    all.batches.erase(found);
    return waiters;
}

// The application object's end leaves no later turn: the waiters still posted (the awaiters of the routes a
// navigator closed as it went, a turn's wait) are resumed now, so that their coroutines finish, their owners
// gone, instead of staying suspended for good. What they post meanwhile is resumed here too.
void resumeAbandoned()
{
    while (const std::optional<Waiters> waiters = take(std::nullopt)) {
        resumeAll(*waiters);
    }
    Pending &all = pending();
    const std::scoped_lock lock(all.mutex);
    all.endHooked = false;
}

} // namespace

void resumeLater(std::vector<std::coroutine_handle<>> waiters)
{
    if (waiters.empty()) {
        return;
    }
    auto *app = QCoreApplication::instance();
    if (!app) {
        resumeAll(waiters);
        return;
    }
    quint64 batch = 0;
    {
        Pending &all = pending();
        const std::scoped_lock lock(all.mutex);
        batch = all.next++;
        all.batches.emplace(batch, std::move(waiters));
        if (!all.endHooked) {
            all.endHooked = true;
            qAddPostRoutine(&resumeAbandoned);
        }
    }
    QMetaObject::invokeMethod(
        app,
        [batch] {
            if (const std::optional<Waiters> waiters = take(batch)) {
                resumeAll(*waiters);
            }
        },
        Qt::QueuedConnection);
}

} // namespace hv
