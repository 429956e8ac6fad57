#include "platform/http/file_sink.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include "platform/http/download_roots.h"

namespace hv {

namespace {

// The body's bytes gathered before they are handed to a worker to be written. A tile fits whole, so its folder,
// save file, bytes and commit are one worker job.
constexpr qsizetype kFileSinkFlushBytes = 1024 * 1024;

} // namespace

// What the worker jobs of one download share. The jobs run one after the other on one worker at a time, in the
// order they were handed over, so only `failure` and `waiting` are read across threads outside the queue's lock.
struct FileJobs {
    explicit FileJobs(QString target) : target(std::move(target)) {}

    const QString target;
    std::unique_ptr<QSaveFile> file;
    std::atomic<const char *> failure = nullptr;
    // The bytes handed over and not written yet.
    std::atomic<qint64> waiting = 0;

    // The jobs not yet run, and whether a worker is running them. A chain of QFuture continuations would say
    // the same, but Qt 6.4 can run a continuation twice when it is attached as the future before it finishes.
    std::mutex mutex;
    std::deque<std::function<void(FileJobs &)>> queue;
    bool running = false;
    // Under the mutex: the sink's object on its thread, told when written bytes left room; null once the sink went.
    QObject *notice = nullptr;
    // On the sink's thread only.
    std::function<void()> onRoom;

    static void drain(const std::shared_ptr<FileJobs> &jobs)
    {
        for (;;) {
            std::function<void(FileJobs &)> next;
            {
                const std::lock_guard lock(jobs->mutex);
                if (jobs->queue.empty()) {
                    jobs->running = false;
                    return;
                }
                next = std::move(jobs->queue.front());
                jobs->queue.pop_front();
            }
            next(*jobs);
        }
    }

    // On the worker, once a piece no longer waits.
    void written(qint64 bytes)
    {
        waiting -= bytes;
        const std::lock_guard lock(mutex);
        if (notice) {
            // Runs only while the notice, and so the sink that holds these jobs, lives.
            QMetaObject::invokeMethod(
                notice,
                [this] {
                    if (const std::function<void()> resume = onRoom) {
                        resume();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    // The save file, opened with its folders by the first job; false once a job has failed.
    bool openFile()
    {
        if (failure) {
            return false;
        }
        if (!file) {
            file = std::make_unique<QSaveFile>(target);
            if (!QDir().mkpath(QFileInfo(target).path()) || !file->open(QIODevice::WriteOnly)) {
                failure = "the download target cannot be written";
                file.reset();
                return false;
            }
        }
        return true;
    }
};

FileSink::FileSink(const QString &target)
    : _jobs(std::make_shared<FileJobs>(DownloadRoots::confine(target))), _notice(std::make_unique<QObject>()),
      _last(QtFuture::makeReadyFuture())
{
    _jobs->notice = _notice.get();
}

FileSink::~FileSink()
{
    const std::lock_guard lock(_jobs->mutex);
    _jobs->notice = nullptr;
}

void FileSink::write(const QByteArray &bytes)
{
    throwOnFailure();
    _pending.append(bytes);
    _peakWaiting = std::max(_peakWaiting, waitingBytes());
    if (_pending.size() >= kFileSinkFlushBytes) {
        flush();
    }
}

void FileSink::discard() noexcept
{
    _pending.clear();
    if (_opened) {
        _opened = false;
        chain([](FileJobs &jobs) {
            if (jobs.file) {
                jobs.file->cancelWriting();
                jobs.file->commit(); // refused after cancelWriting: removes the temporary file
                jobs.file.reset();
            }
        });
    }
}

qint64 FileSink::room() const
{
    return std::max<qint64>(0, kMaxWaitingBodyBytes - waitingBytes());
}

void FileSink::whenRoom(std::function<void()> resume)
{
    _jobs->onRoom = std::move(resume);
}

qint64 FileSink::waitingBytes() const
{
    return _pending.size() + _jobs->waiting;
}

QCoro::Task<> FileSink::commitOnWorker()
{
    flush();
    chain([](FileJobs &jobs) {
        if (jobs.openFile() && !jobs.file->commit()) {
            jobs.failure = "the downloaded file cannot be written";
        }
        jobs.file.reset();
    });
    co_await settled();
    throwOnFailure();
}

QCoro::Task<> FileSink::settled()
{
    QFuture<void> last = _last;
    co_await last;
}

void FileSink::throwOnFailure() const
{
    if (const char *failure = _jobs->failure) {
        throw DownloadFileError(failure);
    }
}

void FileSink::flush()
{
    if (_pending.isEmpty()) {
        return;
    }
    _jobs->waiting += _pending.size();
    chain([bytes = std::exchange(_pending, {})](FileJobs &jobs) {
        if (jobs.openFile() && jobs.file->write(bytes) != bytes.size()) {
            jobs.failure = "the downloaded file cannot be written";
        }
        jobs.written(bytes.size());
    });
}

// Queues the job after those handed over before; _last ends when it has run.
template <class Job>
void FileSink::chain(Job job)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _last = done->future();
    {
        const std::lock_guard lock(_jobs->mutex);
        _jobs->queue.emplace_back([job = std::move(job), done](FileJobs &jobs) {
            job(jobs);
            done->finish();
        });
        if (std::exchange(_jobs->running, true)) {
            return;
        }
    }
    QThreadPool::globalInstance()->start([jobs = _jobs] { FileJobs::drain(jobs); });
}

} // namespace hv
