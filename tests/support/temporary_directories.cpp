/*
 * Makes one temporary root and three folders in it on construction, throwing DirectoryError if the
 * root cannot be made. Afterwards each path is put together from the root and a fixed name,
 * without touching the disk.
 */
#include "support/temporary_directories.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace hv::test {

TemporaryDirectories::TemporaryDirectories()
{
    if (!_root.isValid()) {
        throw DirectoryError("cannot create a temporary folder");
    }
    for (const QString &folder : {documents(), downloads(), temporary()}) {
        QDir().mkpath(folder);
    }
}

QString TemporaryDirectories::applicationSupport() const
{
    return _root.filePath(u"support"_s);
}

QString TemporaryDirectories::documents() const
{
    return _root.filePath(u"documents"_s);
}

QString TemporaryDirectories::downloads() const
{
    return _root.filePath(u"downloads"_s);
}

QString TemporaryDirectories::temporary() const
{
    return _root.filePath(u"temporary"_s);
}

} // namespace hv::test
