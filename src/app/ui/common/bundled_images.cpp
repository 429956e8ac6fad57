#include "ui/common/bundled_images.h"

#include <QHash>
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

// Premultiplied, the format the painter and the smooth scaling work in, so that neither converts it again.
QImage decode(const QString &resource)
{
    return QImage(u":/"_s + resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
