#include "model/api/file_download.h"

#include <memory>
#include <mutex>
#include <optional>

#include <QRegularExpression>
#include <QUrl>

#include "common/util/log.h"
#include "platform/http/bearer_rule.h"
#include "platform/http/download_roots.h"
#include "state/token_storage.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

std::mutex limitsMutex;
FileDownloadLimits &currentLimits()
{
    static FileDownloadLimits current;
    return current;
}

// A URL as logs may show it: user info would carry a password.
QString loggable(const QString &url)
{
    if (!url.contains(u'@')) {
        return url;
    }
    return QUrl(url).adjusted(QUrl::RemoveUserInfo).toString();
}

// The URL, after the check; refused ones are logged and fail before anything else happens.
QUrl checkedUrl(const QString &url)
{
    if (!isAllowDownloadUrlFileType(url)) {
        log.error(u"Invalid file type:" + loggable(url));
        throw InvalidFileTypeError();
    }
    return QUrl(url);
}

// The cached token is read once per call; without one (or with an empty one) the header is "Bearer " alone,
// and the exchange does not send the request: the caller keeps what it has (the map its cached tiles).
HttpHeaders bearerFor(const QUrl &url)
{
    HttpHeaders headers;
    BearerRule::authorize(headers, url, TokenStorage::cachedToken().value_or(QString()));
    return headers;
}

QCoro::Task<DownloadReply> downloadFile(QString url, QString path, HttpLimits limits, qint64 maxBytes,
                                        std::optional<CancellationToken> cancelToken,
                                        std::shared_ptr<Interceptor> interceptor)
{
    const QUrl checked = checkedUrl(url);
    const QString target = DownloadRoots::confine(path);
    DownloadRequest request{checked, bearerFor(checked), limits, std::move(cancelToken), {std::move(interceptor)},
                            maxBytes};
    co_return co_await Downloader::toFile(std::move(request), target);
}

} // namespace

FileDownloadLimits fileDownloadLimits()
{
    const std::scoped_lock lock(limitsMutex);
    return currentLimits();
}

void setFileDownloadLimits(const FileDownloadLimits &newLimits)
{
    const std::scoped_lock lock(limitsMutex);
    currentLimits() = newLimits;
}

bool isAllowDownloadUrlFileType(const QString &url)
{
    // \z, not $: $ also matches before a final line break.
    static const QRegularExpression pattern(u"^https?:\\/\\/.*\\.(jpeg|jpg|png|pdf|zip)\\z"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    if (pattern.match(url).hasMatch()) {
        return true;
    }
    debugPrint(u"not allow '" + loggable(url) + u'\'');
    return false;
}

QCoro::Task<DownloadReply> download(QString url, QString path, FileDownloadKind kind)
{
    const FileDownloadLimits limits = fileDownloadLimits();
    const qint64 maxBytes = kind == FileDownloadKind::tile ? limits.tileBytes : limits.attachmentBytes;
    return downloadFile(std::move(url), std::move(path), limits.file, maxBytes, std::nullopt,
                        std::make_shared<DownloadDioInterceptors>());
}

QCoro::Task<DownloadReply> downloadZip(QString url, QString path, CancellationToken cancelToken)
{
    const FileDownloadLimits limits = fileDownloadLimits();
    return downloadFile(std::move(url), std::move(path), limits.archive, limits.archiveBytes, std::move(cancelToken),
                        std::make_shared<DownloadZipInterceptors>());
}

QCoro::Task<QByteArray> downloadFileBytesWithAuth(QString url, std::optional<CancellationToken> cancelToken)
{
    const QUrl checked = checkedUrl(url);
    const FileDownloadLimits limits = fileDownloadLimits();
    DownloadRequest request{checked, bearerFor(checked), limits.file, std::nullopt, {}, limits.attachmentBytes};
    request.cancelToken = std::move(cancelToken);
    co_return co_await Downloader::toBytes(std::move(request));
}

} // namespace hv
