/*
 * Builds the folder in the constructor and sets the valid flag only after the last step, so a test
 * checks isValid before it relies on programPath, which is filled in even when the copy fails.
 */
#include "support/install_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace hv::test {

InstallLayout::InstallLayout(const QString &programPath, const std::optional<QString> &appModulePath)
{
    if (!_dir.isValid()) {
        return;
    }
    _program = _dir.filePath(QFileInfo(programPath).fileName());
    if (!QFile::copy(programPath, _program)) {
        return;
    }
    QFile::setPermissions(_program, QFile::permissions(programPath));
    if (appModulePath) {
        if (!QDir(_dir.path()).mkpath(u"data"_s) || !QFile::copy(*appModulePath, _dir.filePath(u"data/app.so"_s))) {
            return;
        }
    }
    _valid = true;
}

bool InstallLayout::isValid() const
{
    return _valid;
}

QString InstallLayout::folder() const
{
    return _dir.path();
}

QString InstallLayout::programPath() const
{
    return _program;
}

bool InstallLayout::writeAppModule(const QByteArray &bytes)
{
    // mkpath also succeeds when the folder exists, so this works with or without a module from the
    // constructor; opening with WriteOnly then replaces its content.
    if (!QDir(_dir.path()).mkpath(u"data"_s)) {
        return false;
    }
    QFile file(_dir.filePath(u"data/app.so"_s));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace hv::test
