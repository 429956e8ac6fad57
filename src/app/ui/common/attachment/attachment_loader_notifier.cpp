#include "ui/common/attachment/attachment_loader_notifier.h"

#include <exception>
#include <utility>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "common/util/log.h"
#include "model/api/file_download.h"

namespace hv {

namespace {

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> loadAttachmentBytes(std::optional<QString> path, std::optional<QString> url)
{
    if (path) {
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&readFile, *path);
        const std::optional<QByteArray> bytes = co_await reading;
        co_return bytes;
    }
    if (!url) {
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    try {
        QCoro::Task<QByteArray> download = downloadFileBytesWithAuth(*url);
        QByteArray body = co_await std::move(download);
        bytes = std::move(body);
    } catch (...) {
        log.error(std::current_exception());
    }
    co_return bytes;
}

QCoro::Task<QImage> loadAttachmentImage(std::optional<QString> path, std::optional<QString> url)
{
    const std::optional<QByteArray> bytes = co_await loadAttachmentBytes(std::move(path), std::move(url));
    if (!bytes) {
        co_return QImage();
    }
    QFuture<QImage> decoding = QtConcurrent::run(&decode, *bytes);
    const QImage image = co_await decoding;
    co_return image;
}

} // namespace hv
