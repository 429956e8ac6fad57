#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"
#include "platform/http/downloader.h"
#include "platform/http/http_limits.h"
#include "platform/http/interceptor.h"

namespace hv {

// The phase limits of the file downloads: 30 s to connect and 30 s idle for files, an hour idle for the
// address archive; and the largest file of each kind, beyond which the transfer stops and leaves no file, so
// that no server fills the disk. Tests shorten them.
struct FileDownloadLimits {
    HttpLimits file{std::chrono::seconds(30), {}, std::chrono::seconds(30)};
    HttpLimits archive{std::chrono::seconds(30), {}, std::chrono::seconds(3600)};
    qint64 tileBytes = 4LL * 1024 * 1024;
    qint64 attachmentBytes = 512LL * 1024 * 1024;
    qint64 archiveBytes = 4LL * 1024 * 1024 * 1024;
};
[[nodiscard]] FileDownloadLimits fileDownloadLimits();
void setFileDownloadLimits(const FileDownloadLimits &limits);

// A download URL refused by isAllowDownloadUrlFileType; no request was sent.
class InvalidFileTypeError final : public std::runtime_error
{
public:
    InvalidFileTypeError() : std::runtime_error("Invalid file type") {}
};

// Only http(s) URLs whose whole text ends in ".jpeg", ".jpg", ".png", ".pdf" or ".zip", in any letter case.
// A refused URL is written to the debug output.
[[nodiscard]] bool isAllowDownloadUrlFileType(const QString &url);

// The interceptors of the two file downloads: they pass everything through, and a 401 logs nobody out.
class DownloadDioInterceptors final : public Interceptor
{};
class DownloadZipInterceptors final : public Interceptor
{};

// Each checks the URL first, then the target, then reads the cached token once. The token goes only where
// the bearer rule allows; other URLs that pass the check are fetched without it.

// What a file download fetches, for its size cap.
enum class FileDownloadKind { attachment, tile };

// Into the file at path. Yields the status and the headers.
QCoro::Task<DownloadReply> download(QString url, QString path, FileDownloadKind kind = FileDownloadKind::attachment);
// The address archive, with its long idle limit; cancellable.
QCoro::Task<DownloadReply> downloadZip(QString url, QString path, CancellationToken cancelToken);
// The body of an image or a document for display, within the attachment cap. Fails with badResponse outside
// 200-299, so an error page never shows as an attachment; cancellable, for a view that no longer shows it.
QCoro::Task<QByteArray> downloadFileBytesWithAuth(QString url,
                                                  std::optional<CancellationToken> cancelToken = std::nullopt);

} // namespace hv
