#pragma once

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace hv::test {

// Every entry below the folder, relative to it and sorted, without entering links: folders end in "/", links in
// "@". Hidden entries and links that lead nowhere are listed too.
inline QStringList folderListing(const QString &root)
{
    QStringList entries;
    const std::function<void(const QString &)> walk = [&](const QString &folder) {
        const QFileInfoList infos =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &info : infos) {
            const QString relative = QDir(root).relativeFilePath(info.filePath());
            if (info.isSymbolicLink()) {
                entries.append(relative + u'@');
            } else if (info.isDir()) {
                entries.append(relative + u'/');
                walk(info.filePath());
            } else {
                entries.append(relative);
            }
        }
    };
    walk(root);
    entries.sort();
    return entries;
}

} // namespace hv::test
