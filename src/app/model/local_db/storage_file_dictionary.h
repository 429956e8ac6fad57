#pragma once

#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

// File work the attachment folders could not do; thrown only by clearAttachmentFolders.
class StorageError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The file work of the attachment folders. Every path that is deleted passes DownloadRoots::confine first, and a
// refused path counts as one that cannot be deleted. Links are never followed: a symbolic link or a Windows
// junction is removed as a link, and what it points to stays. These run on the calling thread and touch at most
// one file and one folder.

// The name a file takes when another attachment of its folder holds its own name: the cleaned name with "_" and
// the (cleaned) fileId before the extension, so it keeps its type. The name part gives way, never the fileId,
// when the whole would grow past the length limit.
[[nodiscard]] QString storageSuffixedName(const QString &fileName, const QString &fileId);

// True when no file exists at the path. A save file's leftover temporary file is another name, so a download cut
// short counts as absent.
[[nodiscard]] bool storageNeedToDownload(const QString &path);

// False when no file exists at the path, or the path is refused or does not end in the (cleaned) file name.
// Otherwise deletes the file, then the folder holding it when that folder is then empty, and yields true; any
// failure yields false.
[[nodiscard]] bool storageDeleteFileAndFolder(const QString &fileName, const QString &path);

// Clears the way for a file whose folder name changed: when a file exists at the old path it is deleted, and its
// folder too when that is then empty. Moves nothing; the file is downloaded again under its new folder. True when
// nothing is left at the old path, false on any failure (a refused path included).
[[nodiscard]] bool storageRenameFolder(const QString &fileName, const QString &path);

// Deletes what downloads to the path cut short by a kill left beside it: their save files' temporary files
// ("<name>.XXXXXX"), then the folder when that is empty. Best effort: what cannot go stays for the next pass. A
// refused path is left alone.
void storageRemoveLeftovers(const QString &path);

// Deletes every folder directly inside the folder, with all it holds, and keeps the files lying directly in it.
// A link to a folder is removed as a link. The walk runs on a worker thread. A missing folder is already clear;
// anything that cannot be deleted throws StorageError once the rest is done.
QCoro::Task<> clearAttachmentFolders(QString kivoNureFolder);

} // namespace hv
