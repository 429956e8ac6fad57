#include "ui/common/attachment/attachment_loader_notifier.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLockFile>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "common/constant/storage_names.h"
#include "common/util/log.h"
#include "model/api/file_download.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QStringView kCopyName = u"temp_pdf.pdf";
constexpr QStringView kLockName = u".lock";
// A folder younger than this may be one another instance is still setting up.
constexpr auto kSweepAge = std::chrono::minutes(1);

QString folderPrefix()
{
    return kAppStorageName.toString() + u"-pdf-"_s;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The part of `image` the size of `box` around its centre.
QImage cropped(const QImage &image, QSize box)
{
    if (image.size() == box) {
        return image;
    }
    return image.copy((image.width() - box.width()) / 2, (image.height() - box.height()) / 2, box.width(),
                      box.height());
}

} // namespace

QCoro::Task<std::optional<QByteArray>> loadAttachmentBytes(std::optional<QString> path, std::optional<QString> url,
                                                           std::optional<CancellationToken> cancel)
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
        QCoro::Task<QByteArray> download = downloadFileBytesWithAuth(*url, cancel);
        QByteArray body = co_await std::move(download);
        bytes = std::move(body);
    } catch (...) {
        if (!cancel || !cancel->isCancelled()) {
            log.error(std::current_exception());
        }
    }
    co_return bytes;
}

QImage decodeFitted(const QByteArray &bytes, ImageFit fit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize box = fit.box;
    const Qt::AspectRatioMode mode = fit.fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSize stored = reader.size();
    if (box.isEmpty()) {
        return reader.read();
    }
    // The reader scales before it turns the picture upright.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize scaled = upright.scaled(box, mode);
    if (upright.isValid() && scaled.width() < upright.width()) {
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        return image;
    }
    // Decoders round the reduced size, and a small picture is enlarged: the last step is exact.
    const QSize target = image.size().scaled(box, mode);
    const QImage fitted =
        target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return fit.fill ? cropped(fitted, box.boundedTo(fitted.size())) : fitted;
}

QCoro::Task<QImage> fitImage(QByteArray bytes, ImageFit fit)
{
    QFuture<QImage> fitting = QtConcurrent::run(&decodeFitted, std::move(bytes), fit);
    const QImage image = co_await fitting;
    co_return image;
}

QCoro::Task<QImage> loadAttachmentImage(std::optional<QString> path, std::optional<QString> url, ImageFit fit,
                                        std::optional<CancellationToken> cancel)
{
    const std::optional<QByteArray> bytes =
        co_await loadAttachmentBytes(std::move(path), std::move(url), std::move(cancel));
    if (!bytes) {
        co_return QImage();
    }
    const QImage image = co_await fitImage(*bytes, fit);
    co_return image;
}

PdfCopy::PdfCopy() = default;
PdfCopy::PdfCopy(PdfCopy &&) noexcept = default;
PdfCopy &PdfCopy::operator=(PdfCopy &&) noexcept = default;
PdfCopy::~PdfCopy() = default;

bool PdfCopy::remove()
{
    // Unlocked first: an open file cannot be removed everywhere.
    lock.reset();
    const bool removed = !folder || folder->remove();
    folder.reset();
    path.clear();
    return removed;
}

bool isPdf(const QByteArray &bytes)
{
    return bytes.startsWith("%PDF-") && QMimeDatabase().mimeTypeForData(bytes).inherits(u"application/pdf"_s);
}

std::optional<PdfCopy> makePdfCopy(const QByteArray &bytes, const QString &temporaryRoot)
{
    // A folder of its own (0700), so no other user can read the copy or plant a link under its name.
    QDir().mkpath(temporaryRoot);
    PdfCopy copy;
    copy.folder = std::make_unique<QTemporaryDir>(QDir(temporaryRoot).filePath(folderPrefix() + u"XXXXXX"_s));
    if (!copy.folder->isValid()) {
        return std::nullopt;
    }
    copy.lock = std::make_unique<QLockFile>(copy.folder->filePath(kLockName.toString()));
    if (!copy.lock->tryLock(0)) {
        return std::nullopt;
    }
    const QString path = copy.folder->filePath(kCopyName.toString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        return std::nullopt;
    }
    // The saved file keeps its temporary's mode on most systems; set it again to be sure.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    copy.path = path;
    return copy;
}

void sweepStalePdfCopies(const QString &temporaryRoot)
{
    const QDateTime before =
        QDateTime::currentDateTimeUtc().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(kSweepAge).count());
    const QFileInfoList folders =
        QDir(temporaryRoot).entryInfoList({folderPrefix() + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || folder.lastModified().toUTC() > before) {
            continue;
        }
        // Only what a copy leaves: the copy, a half-written one and the lock.
        const QStringList entries =
            QDir(folder.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const bool ours = std::all_of(entries.cbegin(), entries.cend(), [](const QString &name) {
            return name.startsWith(kCopyName) || name.startsWith(kLockName);
        });
        if (!ours) {
            continue;
        }
        // Held by a viewer of a running instance: its lock's process lives. The age of a lock says nothing.
        QLockFile lock(QDir(folder.filePath()).filePath(kLockName.toString()));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) {
            continue;
        }
        lock.unlock();
        if (!QDir(folder.filePath()).removeRecursively()) {
            log.info(u"a stale PDF copy is still held"_s);
        }
    }
}

} // namespace hv
