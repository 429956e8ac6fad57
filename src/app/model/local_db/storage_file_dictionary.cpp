#include "model/local_db/storage_file_dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/path_component.h"
#include "platform/http/download_roots.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// QFileInfo::isSymLink() misses Windows junctions and counts shortcut files as links; a shortcut is a plain file.
bool isLink(const QFileInfo &info)
{
    return info.isSymbolicLink() || info.isJunction();
}

// Removes the link itself. On Windows a link to a folder and a junction only go with the call that removes
// folders, which never touches the target's entries.
bool removeLink(const QString &path)
{
    return QFile::remove(path) || QDir().rmdir(path);
}

// A read-only file is made writable once, as Windows refuses to delete it otherwise.
bool removeFile(const QString &path)
{
    if (QFile::remove(path)) {
        return true;
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return QFile::remove(path);
}

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Deletes the folder with everything in it without entering any link. Goes on past failures so that as much as
// possible goes; false when anything stayed.
bool removeTree(const QString &folder)
{
    bool removedAll = true;
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.filePath();
        bool removed = false;
        if (isLink(entry)) {
            removed = removeLink(path);
        } else if (entry.isDir()) {
            removed = removeTree(path);
        } else {
            removed = removeFile(path);
        }
        removedAll = removed && removedAll;
    }
    return QDir().rmdir(folder) && removedAll;
}

bool clearFolder(const QString &root)
{
    bool removedAll = true;
    const QFileInfoList entries = QDir(root).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        if (isLink(entry)) {
            // A link to a folder stands for a subfolder; a link to a file, or one that leads nowhere, is a loose
            // file.
            if (entry.isJunction() || entry.isDir()) {
                removedAll = removeLink(entry.filePath()) && removedAll;
            }
        } else if (entry.isDir()) {
            removedAll = removeTree(entry.filePath()) && removedAll;
        }
    }
    return removedAll;
}

// A file at the path; a link counts as one whatever it points to, and is removed as a link.
bool fileExists(const QFileInfo &info)
{
    return isLink(info) || info.isFile();
}

// The confined path when it names the cleaned file name below an allowed root; empty otherwise.
QString confinedFilePath(const QString &fileName, const QString &path)
{
    try {
        const QString confined = DownloadRoots::confine(path);
        if (QFileInfo(confined).fileName() != sanitizePathComponent(fileName)) {
            return {};
        }
        return confined;
    } catch (const DownloadFileError &) {
        return {};
    }
}

// Removes what lies at the path without following it: a link as a link, a file as a file. A real folder is not
// a file and stays.
bool removeFileEntry(const QString &path)
{
    const QFileInfo info(path);
    if (isLink(info)) {
        return removeLink(path);
    }
    if (info.isDir()) {
        return false;
    }
    return removeFile(path);
}

// When the folder exists and holds no entry, deletes it (a link to a folder as a link); throws an error without
// text when that fails. A root folder itself is never deleted.
void deleteEmptyDirectory(const QString &path)
{
    QString folder;
    try {
        folder = DownloadRoots::confine(path);
    } catch (const DownloadFileError &) {
        return;
    }
    const QFileInfo info(folder);
    if (!info.isDir() || !QDir(folder).isEmpty(kEveryEntry)) {
        return;
    }
    const bool removed = isLink(info) ? removeLink(folder) : QDir().rmdir(folder);
    if (!removed) {
        throw StorageError("");
    }
}

// Deletes the file and then its folder when empty; true when both went as far as they had to.
bool deleteFileAndEmptyFolder(const QString &confined)
{
    if (!removeFileEntry(confined)) {
        return false;
    }
    try {
        deleteEmptyDirectory(QFileInfo(confined).path());
    } catch (const StorageError &) {
        return false;
    }
    return true;
}

} // namespace

QString storageSuffixedName(const QString &fileName, const QString &fileId)
{
    const QString clean = sanitizePathComponent(fileName);
    const QString tag = u'_' + sanitizePathComponent(fileId);
    const qsizetype dot = clean.lastIndexOf(u'.');
    const QString extension = dot > 0 ? clean.sliced(dot) : QString();
    QString stem = dot > 0 ? clean.first(dot) : clean;
    const auto bytes = [](const QString &text) { return text.toUtf8().size(); };
    while (!stem.isEmpty() && bytes(stem + tag + extension) > kMaxPathComponentBytes) {
        stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
    }
    const QString name = stem + tag + extension;
    return sanitizePathComponent(name);
}

bool storageNeedToDownload(const QString &path)
{
    return !QFileInfo(path).isFile();
}

bool storageDeleteFileAndFolder(const QString &fileName, const QString &path)
{
    const QString confined = confinedFilePath(fileName, path);
    if (confined.isEmpty() || !fileExists(QFileInfo(confined))) {
        return false;
    }
    return deleteFileAndEmptyFolder(confined);
}

bool storageRenameFolder(const QString &fileName, const QString &path)
{
    const QString confined = confinedFilePath(fileName, path);
    if (confined.isEmpty()) {
        return false;
    }
    if (!fileExists(QFileInfo(confined))) {
        return true;
    }
    return deleteFileAndEmptyFolder(confined);
}

void storageRemoveLeftovers(const QString &path)
{
    QString confined;
    try {
        confined = DownloadRoots::confine(path);
    } catch (const DownloadFileError &) {
        return;
    }
    const QFileInfo target(confined);
    const QDir folder = target.dir();
    if (!folder.exists()) {
        return;
    }
    // QSaveFile writes into "<name>." and six letters or digits beside its target.
    const QRegularExpression leftover(u"\\A"_s + QRegularExpression::escape(target.fileName()) +
                                      u"\\.[A-Za-z0-9]{6}\\z"_s);
    bool removed = false;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (leftover.match(entry.fileName()).hasMatch()) {
            removed = removeFileEntry(entry.filePath()) || removed;
        }
    }
    if (removed) {
        try {
            deleteEmptyDirectory(folder.path());
        } catch (const StorageError &) {
            // Tried again by the next pass.
        }
    }
}

QCoro::Task<> clearAttachmentFolders(QString kivoNureFolder)
{
    QFuture<bool> clearing = QtConcurrent::run(&clearFolder, std::move(kivoNureFolder));
    const bool cleared = co_await clearing;
    if (!cleared) {
        throw StorageError("the attachment folders could not be cleared");
    }
}

} // namespace hv
