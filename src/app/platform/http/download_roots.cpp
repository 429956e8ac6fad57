/*
 * Holds the list of folders that downloads may write into and checks target paths against it.
 * confine compares a target with each installed root twice, as cleaned text and with links
 * resolved, and accepts it only when both tests pass for the same root. The list is shared by the
 * whole process under a mutex; while it is empty, every target is refused.
 */
#include "platform/http/download_roots.h"

#include <mutex>

#include <QDir>
#include <QFileInfo>

#include "common/constant/storage_names.h"
#include "platform/directories.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr Qt::CaseSensitivity kPathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

std::mutex rootsMutex;
// The caller must hold rootsMutex while it uses the returned reference.
QStringList &roots()
{
    static QStringList list;
    return list;
}

// The path with its deepest existing folder replaced by that folder's canonical path.
QString resolved(const QString &cleanPath)
{
    QString existing = cleanPath;
    QString rest;
    // Walks up to the first existing folder: for /data/new/a with only /data present, rest grows
    // from "a" to "new/a" and existing ends as /data.
    while (!QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing) {
            return {};
        }
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty()) {
        return {};
    }
    return rest.isEmpty() ? canonical : QDir(canonical).filePath(rest);
}

bool isBelow(const QString &path, const QString &root)
{
    if (path.isEmpty() || root.isEmpty()) {
        return false;
    }
    // The closing slash keeps /data/files2 from counting as below /data/files.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.size() > prefix.size() && path.startsWith(prefix, kPathCase);
}

} // namespace

void DownloadRoots::install(const QStringList &list)
{
    const std::scoped_lock lock(rootsMutex);
    roots() = list;
}

QStringList DownloadRoots::installed()
{
    const std::scoped_lock lock(rootsMutex);
    return roots();
}

QStringList DownloadRoots::standard(const Directories &directories)
{
    return {directories.applicationSupport(), QDir(directories.documents()).filePath(kAttachmentFolderName.toString())};
}

QString DownloadRoots::confine(const QString &target)
{
    if (!QDir::isAbsolutePath(target)) {
        throw DownloadFileError("the download target is not an absolute path");
    }
    // Resolves ".." first, so that /data/files/../other is compared as /data/other and fails the
    // prefix test for /data/files.
    const QString cleanTarget = QDir::cleanPath(target);
    // The target file itself may be a link: the save file replaces it rather than writing through it,
    // so only its folder is resolved.
    const QFileInfo targetInfo(cleanTarget);
    const QString resolvedFolder = resolved(targetInfo.path());
    const QString resolvedTarget =
        resolvedFolder.isEmpty() ? QString() : QDir(resolvedFolder).filePath(targetInfo.fileName());
    for (const QString &root : installed()) {
        const QString cleanRoot = QDir::cleanPath(root);
        if (isBelow(cleanTarget, cleanRoot) && isBelow(resolvedTarget, resolved(cleanRoot))) {
            return cleanTarget;
        }
    }
    throw DownloadFileError("the download target lies outside the allowed folders");
}

} // namespace hv
