/*
 * Reads a resource file as UTF-8 text and answers later requests for the same path from a map
 * shared by all threads.
 */
#include "common/util/load_asset.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace hv {

QString loadAsset(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;

    // Held through the file read too, so threads asking for the same new path at once read it only
    // once.
    const QMutexLocker locker(&mutex);
    if (const auto cached = cache.constFind(path); cached != cache.cend()) {
        return *cached;
    }
    // A folder of the resources opens as well, so only files count.
    const QString resourcePath = u":/"_s + path;
    QFile file(resourcePath);
    if (!QFileInfo(resourcePath).isFile() || !file.open(QIODevice::ReadOnly)) {
        throw AssetError("no asset at " + path.toStdString());
    }
    const QString text = QString::fromUtf8(file.readAll());
    // A failed read has thrown before this point, so only successes are kept and a failed path is
    // tried again.
    cache.insert(path, text);
    return text;
}

} // namespace hv
