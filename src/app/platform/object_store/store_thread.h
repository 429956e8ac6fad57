#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

namespace hv::store_detail {

// One thread that runs the jobs posted to it in order, so that a SQLite connection stays on the thread that
// opened it. A post costs one lock and, when the thread sleeps, one wake-up: no allocation beyond the job's.
class StoreThread final
{
public:
    StoreThread();
    // Runs the jobs still queued, then ends the thread.
    ~StoreThread();
    StoreThread(const StoreThread &) = delete;
    StoreThread &operator=(const StoreThread &) = delete;

    void post(std::function<void()> job);

private:
    void loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

// How the outcome of one transaction reaches the coroutine that awaits it: the store's thread posts the
// coroutine's resumption to the awaiting thread, and posts nothing when the outcome was there before the
// coroutine suspended. On the application's thread it is announced and handed over (`resumeAnnounced`), so that
// the application's end waits for the transaction and resumes its coroutine; another thread's dispatcher gets it
// straight.
class Handoff final
{
public:
    // On the awaiting thread: true when the outcome is there already.
    bool ready() const;
    // On the awaiting thread: false when the outcome came meanwhile and `awaiting` goes on at once.
    bool suspend(std::coroutine_handle<> awaiting);
    // On the store's thread, once the outcome is set.
    void complete();

private:
    enum State : int { running, done, suspended };
    std::atomic<int> _state = running;
    std::coroutine_handle<> _awaiting;
    QObject *_dispatcher = nullptr; // of the awaiting thread
    bool _onAppThread = false;
};

} // namespace hv::store_detail
