#include "platform/http/downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSaveFile>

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

class FileSink final : public BodySink
{
public:
    explicit FileSink(const QString &target) : _file(target) {}

    void open() override
    {
        if (!QDir().mkpath(QFileInfo(_file.fileName()).path()) || !_file.open(QIODevice::WriteOnly)) {
            throw DownloadFileError("the download target cannot be written");
        }
    }
    void write(const QByteArray &bytes) override
    {
        if (_file.write(bytes) != bytes.size()) {
            throw DownloadFileError("the downloaded file cannot be written");
        }
    }
    void commit() override
    {
        if (!_file.commit()) {
            throw DownloadFileError("the downloaded file cannot be written");
        }
    }
    void discard() noexcept override
    {
        if (_file.isOpen()) {
            _file.cancelWriting();
            _file.commit(); // refused after cancelWriting: removes the temporary file now
        }
    }

private:
    QSaveFile _file;
};

} // namespace

QCoro::Task<DownloadReply> Downloader::toFile(DownloadRequest request, QString target)
{
    const QString confined = DownloadRoots::confine(target);
    FileSink sink(confined);
    PreparedExchange exchange = prepare(request);
    const RawReply reply = co_await Exchange::run(sharedManager(), std::move(exchange), &sink);
    co_return DownloadReply{reply.statusCode, reply.headers};
}

QCoro::Task<QByteArray> Downloader::toBytes(DownloadRequest request)
{
    PreparedExchange exchange = prepare(request);
    RawReply reply = co_await Exchange::run(sharedManager(), std::move(exchange));
    co_return std::move(reply.body);
}

} // namespace hv
