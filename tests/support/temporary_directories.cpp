#include "support/temporary_directories.h"

#include <QDir>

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
    return _root.filePath(QStringLiteral("support"));
}

QString TemporaryDirectories::documents() const
{
    return _root.filePath(QStringLiteral("documents"));
}

QString TemporaryDirectories::downloads() const
{
    return _root.filePath(QStringLiteral("downloads"));
}

QString TemporaryDirectories::temporary() const
{
    return _root.filePath(QStringLiteral("temporary"));
}

} // namespace hv::test
