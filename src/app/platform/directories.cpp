#include "platform/directories.h"

#include <QDir>
#include <QStandardPaths>

#include "common/constant/storage_names.h"

namespace hv {

namespace {

QString location(QStandardPaths::StandardLocation type, const char *name)
{
    const QString path = QStandardPaths::writableLocation(type);
    if (path.isEmpty()) {
        throw DirectoryError(std::string("the platform has no ") + name + " folder");
    }
    return path;
}

} // namespace

// The generic location plus a fixed name: the per-application locations take the application name, which
// defaults to the executable's.
QString StandardDirectories::applicationSupport() const
{
    return QDir(location(QStandardPaths::GenericDataLocation, "application-support"))
        .filePath(kAppStorageName.toString());
}

QString StandardDirectories::documents() const
{
    return location(QStandardPaths::DocumentsLocation, "documents");
}

QString StandardDirectories::downloads() const
{
    return location(QStandardPaths::DownloadLocation, "downloads");
}

QString StandardDirectories::temporary() const
{
    return location(QStandardPaths::TempLocation, "temporary");
}

} // namespace hv
