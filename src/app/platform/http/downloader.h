#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"
#include "platform/http/interceptor.h"

namespace hv {

class FileSink;

// One download: no base and no default headers, only what the caller gives.
struct DownloadRequest {
    QUrl url{};
    HttpHeaders headers{};
    HttpLimits limits{};
    std::optional<CancellationToken> cancelToken{};
    QList<std::shared_ptr<Interceptor>> interceptors{};
    // The largest body: beyond it the transfer stops and fails with DownloadFileError, leaving no file.
    std::optional<qint64> maxBytes{};
};

// What a finished file download yields; the body went into the file.
struct DownloadReply {
    int statusCode = 0;
    HttpHeaders headers{};
};

// Downloads to a file or into memory. All downloads share one manager, so tiles reuse connections. A
// non-2xx status fails with badResponse and keeps a bounded part of the body in the error only.
class Downloader final
{
public:
    Downloader() = delete;

    // Streams a 2xx body into the target through a save file (creating the folders on the way), and replaces
    // the target only when everything arrived: any failure leaves the previous file as it was and no partial
    // file. Every file operation (the folders, the save file, its writes and the replacement, which syncs the
    // file to disk) runs on workers of the global thread pool, one after the other; the UI thread only hands
    // the body over, a few MiB at most ahead of the disk (FileSink). The target must lie below an installed
    // download root (DownloadFileError otherwise, before any request).
    static QCoro::Task<DownloadReply> toFile(DownloadRequest request, QString target);
    // The same into a sink made for the target, which tells what waited for its worker.
    static QCoro::Task<DownloadReply> toFile(DownloadRequest request, std::shared_ptr<FileSink> sink);
    // The whole body in memory; for single images and documents.
    static QCoro::Task<QByteArray> toBytes(DownloadRequest request);
};

} // namespace hv
