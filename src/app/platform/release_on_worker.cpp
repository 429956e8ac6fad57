/*
 * Hands the last hold of a value to a pool thread inside a closure, and gives a large array's
 * pages back in steps before its buffer is freed.
 */
#include "platform/release_on_worker.h"

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace hv {

namespace {

// Given back this much of a large array's memory a step.
constexpr qsizetype kReleasedPerStep = 8 * 1024 * 1024;

} // namespace

void freeBytesInSteps(QByteArray bytes)
{
#ifdef Q_OS_LINUX
    // Another holder would lose its contents with the pages, so a shared array is left alone.
    if (!bytes.isDetached() || bytes.size() <= kReleasedPerStep) {
        return;
    }
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<quintptr>(bytes.constData());
    // Only whole pages inside the array are dropped, since edge pages may hold other data: with
    // 4096-byte pages, 5000 to 20000 becomes 8192 to 16384.
    quintptr at = (start + page - 1) / page * page;
    const quintptr end = (start + static_cast<quintptr>(bytes.size())) / page * page;
    for (; at < end; at += kReleasedPerStep) {
        madvise(reinterpret_cast<void *>(at), std::min<quintptr>(kReleasedPerStep, end - at), MADV_DONTNEED);
    }
#endif
}

void releaseOffThisThread(std::function<void()> release)
{
    if (applicationEnding()) {
        release();
        return;
    }
    QThreadPool::globalInstance()->start(std::move(release));
}

void releaseBytesOnWorker(QByteArray bytes)
{
    releaseOffThisThread([held = std::move(bytes)]() mutable { freeBytesInSteps(std::move(held)); });
}

} // namespace hv
