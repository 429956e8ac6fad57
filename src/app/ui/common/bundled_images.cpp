#include "ui/common/bundled_images.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QString>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QHash<QString, QImage> &decoded()
{
    static QHash<QString, QImage> images;
    return images;
}

// Read in the format its suffix names, without guessing: a read that may guess loads every image plugin first,
// which at start-up would compete with the keychain's thread loading its own libraries. Premultiplied, the format
// the painter and the smooth scaling work in, so that neither converts it again.
QImage decode(const QString &resource)
{
    QImageReader reader(u":/"_s + resource, QFileInfo(resource).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage BundledImages::image(QStringView resource)
{
    const QString key = resource.toString();
    auto found = decoded().constFind(key);
    if (found == decoded().cend()) {
        found = decoded().insert(key, decode(key));
    }
    return *found;
}

QCoro::Task<> BundledImages::preload(QStringView resource)
{
    const QString key = resource.toString();
    if (decoded().contains(key)) {
        co_return;
    }
    QFuture<QImage> decoding = QtConcurrent::run(&decode, key);
    QImage image = co_await decoding;
    decoded().insert(key, std::move(image));
}

} // namespace hv
