#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <QThreadPool>

#include "platform/resume_later.h"

namespace hv {

// Runs `release` on a worker of the global pool, or here once the application's end has begun: a worker started
// then could outlive the statics the released value's destructor needs.
void releaseOffThisThread(std::function<void()> release);

// Lets go of a value on a worker of the global pool. A decoded change list of 200,000 rendezvous points takes
// seconds to free: when this held the last of it, the worker frees it, not the UI thread. The value is moved, never
// copied, so the caller keeps no hold (see releaseOffThisThread).
template <class T>
void releaseOnWorker(T &&value)
{
    static_assert(!std::is_lvalue_reference_v<T>, "the value is moved away: pass std::move(value)");
    releaseOffThisThread([held = std::move(value)]() mutable { T gone = std::move(held); });
}

// Frees the array when this holds the last of it, its pages given back a piece at a time first: freeing an array of
// hundreds of MB at once holds the process's memory map (Linux) long enough to stall the UI thread's next page fault,
// 35 ms for 192 MiB, while giving pages back leaves the map to the other threads. For a worker.
void freeBytesInSteps(QByteArray bytes);

// releaseOnWorker for a large body: the worker frees it with freeBytesInSteps.
void releaseBytesOnWorker(QByteArray bytes);

// A value shared by its readers (screens, providers, search results) and freed off the UI thread wherever the last of
// them lets go: on a worker when that is the UI thread, else where it stands.
template <class T, class... Args>
std::shared_ptr<T> makeSharedFreedOnWorker(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *gone) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread()) {
            delete gone;
            return;
        }
        releaseOffThisThread([gone] { delete gone; });
    });
}

// The records as rows of one owner freed off the UI thread (makeSharedFreedOnWorker): a store read of every record,
// whose rows a provider, a screen's list and a search's results share, is freed on a worker whichever lets go last.
template <class R>
QList<std::shared_ptr<R>> rowsFreedOnWorker(QList<std::shared_ptr<R>> records)
{
    const auto owner = makeSharedFreedOnWorker<const QList<std::shared_ptr<R>>>(std::move(records));
    QList<std::shared_ptr<R>> rows;
    rows.reserve(owner->size());
    for (const std::shared_ptr<R> &record : *owner) {
        rows.append(std::shared_ptr<R>(owner, record.get()));
    }
    return rows;
}

// A coroutine's hold of a large value that goes to a worker (releaseOnWorker) when the coroutine leaves its
// scope, however it leaves: returned, thrown or resumed at the application's end. A coroutine's locals and its
// arguments die on the thread that last resumed it; a list decoded on a worker and held here dies on one too.
template <class T>
class ReleasedOnWorker final
{
public:
    explicit ReleasedOnWorker(T value) : _value(std::move(value)) {}
    ~ReleasedOnWorker() { releaseOnWorker(std::move(_value)); }
    Q_DISABLE_COPY_MOVE(ReleasedOnWorker)

    [[nodiscard]] const T &operator*() const { return _value; }
    [[nodiscard]] const T *operator->() const { return &_value; }

private:
    T _value;
};

} // namespace hv
