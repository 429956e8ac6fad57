#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

// The reads and downloads of the attachment views, kept out of the widgets.

// The attachment's bytes: the local file, read on a worker, when there is a path; else the authenticated
// download of the url. Nothing when neither is given or the read or download fails.
QCoro::Task<std::optional<QByteArray>> loadAttachmentBytes(std::optional<QString> path, std::optional<QString> url);

// The picture decoded on a worker, with the image reader's allocation limit kept: a picture it refuses shows
// like a failed download. A null image when nothing could be read.
QCoro::Task<QImage> loadAttachmentImage(std::optional<QString> path, std::optional<QString> url);

} // namespace hv
