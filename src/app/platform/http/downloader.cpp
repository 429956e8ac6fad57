#include "platform/http/downloader.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "platform/http/download_roots.h"
#include "platform/http/exchange.h"

namespace hv {

namespace {

QNetworkAccessManager &sharedManager()
{
    // Owned by the application object, so it never outlives the event loop it belongs to.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = createNetworkManager(QCoreApplication::instance());
    }
    return *manager;
}

PreparedExchange prepare(DownloadRequest &request)
{
    PreparedExchange exchange;
    exchange.request = {"GET", request.url, request.headers};
    exchange.limits = request.limits;
    exchange.cancelToken = std::move(request.cancelToken);
    exchange.interceptors = std::move(request.interceptors);
    exchange.maxBodyBytes = request.maxBytes;
    return exchange;
}

// Streams the body into the save file's temporary file. Committing syncs the file to disk, which takes tens of
// milliseconds per file on a real disk: the exchange only ends the body here, and the commit runs on a worker
// once the exchange has succeeded (commitOnWorker).
class FileSink final : public BodySink
{
public:
    explicit FileSink(const QString &target) : _file(std::make_shared<QSaveFile>(target)) {}

    void open() override
    {
        if (!QDir().mkpath(QFileInfo(_file->fileName()).path()) || !_file->open(QIODevice::WriteOnly)) {
            throw DownloadFileError("the download target cannot be written");
        }
    }
    void write(const QByteArray &bytes) override
    {
        if (_file->write(bytes) != bytes.size()) {
            throw DownloadFileError("the downloaded file cannot be written");
        }
    }
    void commit() override {}
    void discard() noexcept override
    {
        if (_file->isOpen()) {
            _file->cancelWriting();
            _file->commit(); // refused after cancelWriting: removes the temporary file now
        }
    }

    // The worker shares the file, so the commit ends even when nobody waits for it any more; on failure the
    // save file removes its temporary file and the previous target stays.
    QCoro::Task<> commitOnWorker()
    {
        QFuture<bool> committing = QtConcurrent::run(&commitFile, _file);
        const bool committed = co_await committing;
        if (!committed) {
            throw DownloadFileError("the downloaded file cannot be written");
        }
    }

private:
    static bool commitFile(const std::shared_ptr<QSaveFile> &file) { return file->commit(); }

    std::shared_ptr<QSaveFile> _file;
};

} // namespace

QCoro::Task<DownloadReply> Downloader::toFile(DownloadRequest request, QString target)
{
    const QString confined = DownloadRoots::confine(target);
    FileSink sink(confined);
    PreparedExchange exchange = prepare(request);
    const RawReply reply = co_await Exchange::run(sharedManager(), std::move(exchange), &sink);
    QCoro::Task<> committing = sink.commitOnWorker();
    co_await std::move(committing);
    co_return DownloadReply{reply.statusCode, reply.headers};
}

QCoro::Task<QByteArray> Downloader::toBytes(DownloadRequest request)
{
    PreparedExchange exchange = prepare(request);
    RawReply reply = co_await Exchange::run(sharedManager(), std::move(exchange));
    co_return std::move(reply.body);
}

} // namespace hv
