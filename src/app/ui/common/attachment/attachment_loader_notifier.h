#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"

class QLockFile;
class QTemporaryDir;

namespace hv {

// The reads and downloads of the attachment views, kept out of the widgets. A view cancels its token when it
// no longer shows the attachment (closed, paged past), which ends the download; the task then yields nothing.

// The attachment's bytes: the local file, read on a worker, when there is a path; else the authenticated
// download of the url. Nothing when neither is given or the read or download fails.
QCoro::Task<std::optional<QByteArray>> loadAttachmentBytes(std::optional<QString> path, std::optional<QString> url,
                                                           std::optional<CancellationToken> cancel = std::nullopt);

// How a picture is fitted to the box it is shown in, in device pixels.
struct ImageFit {
    QSize box;
    // Fills the box and is cropped around its centre; else shown whole inside it.
    bool fill = false;
};

// The picture decoded and fitted on one worker, with the image reader's allocation limit kept (a picture it
// refuses shows like a failed download). A large photo is decoded at a reduced size where its format allows.
// A null image when nothing could be read.
QImage decodeFitted(const QByteArray &bytes, ImageFit fit);
QCoro::Task<QImage> loadAttachmentImage(std::optional<QString> path, std::optional<QString> url, ImageFit fit,
                                        std::optional<CancellationToken> cancel = std::nullopt);
// decodeFitted on a worker.
QCoro::Task<QImage> fitImage(QByteArray bytes, ImageFit fit);

// The PDF viewer's own copy of a document: "temp_pdf.pdf" (0600) in a 0700 folder of this program's own under
// the temporary folder, which a lock marks as in use while the copy lives.
struct PdfCopy {
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QLockFile> lock;
    QString path;

    PdfCopy();
    PdfCopy(PdfCopy &&) noexcept;
    PdfCopy &operator=(PdfCopy &&) noexcept;
    ~PdfCopy();
    // Releases the lock and removes the folder; false when the folder stays (the system's viewer may hold the
    // copy; the next start-up sweeps it).
    bool remove();
};

// Only a document that says it is a PDF, by its first bytes and by its content: an HTML page behind a ".pdf"
// address is none.
[[nodiscard]] bool isPdf(const QByteArray &bytes);
// Writes the bytes as a new copy; nothing when the folder or the file could not be made.
[[nodiscard]] std::optional<PdfCopy> makePdfCopy(const QByteArray &bytes, const QString &temporaryRoot);
// Removes the folders of copies that no viewer of any running instance holds (left behind by a crash, or held by
// the system's viewer when the viewer closed). Touches nothing but this program's own folders. Run at start-up.
void sweepStalePdfCopies(const QString &temporaryRoot);

} // namespace hv
