#include "platform/http/downloader.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include "platform/http/exchange.h"
#include "platform/http/file_sink.h"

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
    return renewIfLeftBehind(manager);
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

} // namespace

QCoro::Task<DownloadReply> Downloader::toFile(DownloadRequest request, QString target)
{
    auto sink = std::make_shared<FileSink>(target);
    QCoro::Task<DownloadReply> downloading = toFile(std::move(request), std::move(sink));
    co_return co_await std::move(downloading);
}

QCoro::Task<DownloadReply> Downloader::toFile(DownloadRequest request, std::shared_ptr<FileSink> sink)
{
    PreparedExchange exchange = downloaderPrepare(request);
    std::optional<RawReply> reply;
    std::exception_ptr failure;
    try {
        reply = co_await Exchange::run(sharedManager(), std::move(exchange), sink.get());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The failure's removal of what was written ends before the caller looks at the folder.
        QCoro::Task<> removing = sink->settled();
        co_await std::move(removing);
        std::rethrow_exception(failure);
    }
    QCoro::Task<> committing = sink->commitOnWorker();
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
