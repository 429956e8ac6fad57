#include "platform/http/downloader.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include "platform/http/download_roots.h"
#include "platform/http/exchange.h"

namespace hv {

namespace {

// Made with the application object's first download and gone with that object, the downloads still going
// ending as cancelled; without an application object a download fails as cancelled at once.
QNetworkAccessManager *sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager && QCoreApplication::instance()) {
        manager = createNetworkManager();
    }
    return manager;
}

PreparedExchange downloaderPrepare(DownloadRequest &request)
{
    PreparedExchange exchange;
    exchange.request = {"GET", request.url, request.headers};
    exchange.limits = request.limits;
    exchange.cancelToken = std::move(request.cancelToken);
    exchange.interceptors = std::move(request.interceptors);
    exchange.maxBodyBytes = request.maxBytes;
    return exchange;
}

// The body's bytes between the exchange and the disk: at most this much waits in memory before it is handed to a
// worker to be written. A tile fits whole, so its folder, save file, bytes and commit are one worker job.
constexpr qsizetype kFlushBytes = 1024 * 1024;

// What the worker jobs of one download share. The jobs run one after the other on one worker at a time, in the
// order they were handed over, so only `failure` is read across threads outside the queue's lock.
struct FileJobs {
    explicit FileJobs(QString target) : target(std::move(target)) {}

    const QString target;
    std::unique_ptr<QSaveFile> file;
    std::atomic<const char *> failure = nullptr;

    // The jobs not yet run, and whether a worker is running them. A chain of QFuture continuations would say
    // the same, but Qt 6.4 can run a continuation twice when it is attached as the future before it finishes.
    std::mutex mutex;
    std::deque<std::function<void(FileJobs &)>> queue;
    bool running = false;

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
};

// Hands every file operation of a download to a worker: creating a file, writing it and committing it (which
// syncs it to disk) each take milliseconds and, while other files are synced, tens of them; on the UI thread a
// tile pre-fetch of thousands of files stalled the window. The exchange only hands the body over; the
// commit is awaited in commitOnWorker, a failure's removal in settled.
class FileSink final : public BodySink
{
public:
    explicit FileSink(const QString &target)
        : _jobs(std::make_shared<FileJobs>(target)), _last(QtFuture::makeReadyFuture())
    {}

    void open() override { _opened = true; }
    void write(const QByteArray &bytes) override
    {
        throwOnFailure();
        _pending.append(bytes);
        if (_pending.size() >= kFlushBytes) {
            flush();
        }
    }
    void commit() override {}
    void discard() noexcept override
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

    // Writes what is left and replaces the target; on failure the save file removes its temporary file and the
    // previous target stays. The jobs share their state, so they end even when nobody waits for them any more.
    QCoro::Task<> commitOnWorker()
    {
        flush();
        chain([](FileJobs &jobs) {
            if (openFile(jobs) && !jobs.file->commit()) {
                jobs.failure = "the downloaded file cannot be written";
            }
            jobs.file.reset();
        });
        co_await settled();
        throwOnFailure();
    }

    // Every job handed over so far has ended.
    QCoro::Task<> settled()
    {
        QFuture<void> last = _last;
        co_await last;
    }

private:
    void throwOnFailure() const
    {
        if (const char *failure = _jobs->failure) {
            throw DownloadFileError(failure);
        }
    }

    void flush()
    {
        if (_pending.isEmpty()) {
            return;
        }
        chain([bytes = std::exchange(_pending, {})](FileJobs &jobs) {
            if (openFile(jobs) && jobs.file->write(bytes) != bytes.size()) {
                jobs.failure = "the downloaded file cannot be written";
            }
        });
    }

    // The save file, opened with its folders by the first job; false once a job has failed.
    static bool openFile(FileJobs &jobs)
    {
        if (jobs.failure) {
            return false;
        }
        if (!jobs.file) {
            jobs.file = std::make_unique<QSaveFile>(jobs.target);
            if (!QDir().mkpath(QFileInfo(jobs.target).path()) || !jobs.file->open(QIODevice::WriteOnly)) {
                jobs.failure = "the download target cannot be written";
                jobs.file.reset();
                return false;
            }
        }
        return true;
    }

    // Queues the job after those handed over before; _last ends when it has run.
    template <class Job>
    void chain(Job job)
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

    std::shared_ptr<FileJobs> _jobs;
    QFuture<void> _last;
    QByteArray _pending;
    bool _opened = false;
};

} // namespace

QCoro::Task<DownloadReply> Downloader::toFile(DownloadRequest request, QString target)
{
    const QString confined = DownloadRoots::confine(target);
    FileSink sink(confined);
    PreparedExchange exchange = downloaderPrepare(request);
    std::optional<RawReply> reply;
    std::exception_ptr failure;
    try {
        reply = co_await Exchange::run(sharedManager(), std::move(exchange), &sink);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The failure's removal of what was written ends before the caller looks at the folder.
        QCoro::Task<> removing = sink.settled();
        co_await std::move(removing);
        std::rethrow_exception(failure);
    }
    QCoro::Task<> committing = sink.commitOnWorker();
    co_await std::move(committing);
    co_return DownloadReply{reply->statusCode, reply->headers};
}

QCoro::Task<QByteArray> Downloader::toBytes(DownloadRequest request)
{
    PreparedExchange exchange = downloaderPrepare(request);
    RawReply reply = co_await Exchange::run(sharedManager(), std::move(exchange));
    co_return std::move(reply.body);
}

} // namespace hv
