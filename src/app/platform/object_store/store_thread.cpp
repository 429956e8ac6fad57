/*
 * Runs jobs on one dedicated thread and brings an outcome back to the coroutine that awaits it.
 * post() queues a job under the mutex; loop() takes jobs out in order and runs them with the mutex
 * free, so a job may post another. suspend() and complete() meet on one atomic state: if the
 * outcome came first the coroutine goes on at once, otherwise complete() has it resumed.
 */
#include "platform/object_store/store_thread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/resume_later.h"

namespace hv::store_detail {

// The thread is the last member, so the mutex, the queue and the flag exist before loop() touches
// them.
StoreThread::StoreThread() : _thread([this] { loop(); }) {}

StoreThread::~StoreThread()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void StoreThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void StoreThread::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_jobs.empty() || _stopping; });
            // An empty queue after the wait means stopping, so jobs queued before the destructor
            // still run.
            if (_jobs.empty()) {
                return;
            }
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

bool Handoff::ready() const
{
    return _state.load(std::memory_order_acquire) == done;
}

bool Handoff::suspend(std::coroutine_handle<> awaiting)
{
    _awaiting = awaiting;
    _dispatcher = QAbstractEventDispatcher::instance();
    if (_dispatcher == nullptr) {
        // A thread without an event loop has no other way to take the outcome.
        while (_state.load(std::memory_order_acquire) != done) {
            std::this_thread::yield();
        }
        return false;
    }
    const auto *app = QCoreApplication::instance();
    _onAppThread = app != nullptr && app->thread() == QThread::currentThread();
    int expected = running;
    // The exchange publishes the fields written above to complete(), so they must be set before
    // it.
    if (!_state.compare_exchange_strong(expected, suspended, std::memory_order_acq_rel)) {
        return false;
    }
    if (_onAppThread) {
        announceResumption();
    }
    return true;
}

void Handoff::complete()
{
    if (_state.exchange(done, std::memory_order_acq_rel) != suspended) {
        return;
    }
    if (_onAppThread) {
        // Resumed at the application's end at the latest, which waits for it.
        resumeAnnounced(_awaiting);
        return;
    }
    QMetaObject::invokeMethod(
        _dispatcher, [awaiting = _awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
}

} // namespace hv::store_detail
