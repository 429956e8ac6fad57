#include "platform/resume_later.h"

#include <atomic>
#include <condition_variable>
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
    // Announced resumptions not handed over yet (below zero for a moment when a hand-over comes first), and the
    // signal that one was.
    int expected = 0;
    std::condition_variable handedOver;
    // The application object's end has begun; read on any thread.
    std::atomic_bool ending = false;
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
    Pending &all = pending();
    all.ending = true;
    for (;;) {
        while (const std::optional<Waiters> waiters = take(std::nullopt)) {
            resumeAll(*waiters);
        }
        // The work another thread still finishes (a transaction) is waited for, and its waiter resumed here.
        std::unique_lock lock(all.mutex);
        all.handedOver.wait(lock, [&all] { return !all.batches.empty() || all.expected <= 0; });
        if (all.batches.empty()) {
            all.endHooked = false;
            return;
        }
    }
}

// The end of an earlier application object refuses nothing of the next one.
void resumeLaterForgetTheLastEnd()
{
    pending().ending = false;
}
Q_COREAPP_STARTUP_FUNCTION(resumeLaterForgetTheLastEnd)

// Under the mutex.
void hookEnd(Pending &all)
{
    if (!all.endHooked) {
        all.endHooked = true;
        qAddPostRoutine(&resumeAbandoned);
    }
}

// Under the mutex: the waiters go on on the application's next turn, or at its end.
void postBatch(Pending &all, QCoreApplication *app, Waiters waiters)
{
    const quint64 batch = all.next++;
    all.batches.emplace(batch, std::move(waiters));
    hookEnd(all);
    QMetaObject::invokeMethod(
        app,
        [batch] {
            if (const std::optional<Waiters> taken = take(batch)) {
                resumeAll(*taken);
            }
        },
        Qt::QueuedConnection);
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
    Pending &all = pending();
    const std::scoped_lock lock(all.mutex);
    postBatch(all, app, std::move(waiters));
}

bool applicationEnding()
{
    return pending().ending;
}

void announceResumption()
{
    Pending &all = pending();
    const std::scoped_lock lock(all.mutex);
    ++all.expected;
    hookEnd(all);
}

void resumeAnnounced(std::coroutine_handle<> waiter)
{
    Pending &all = pending();
    {
        // Under the mutex the application cannot pass its end, which waits for this hand-over.
        const std::scoped_lock lock(all.mutex);
        --all.expected;
        postBatch(all, QCoreApplication::instance(), Waiters{waiter});
    }
    all.handedOver.notify_all();
}

} // namespace hv
