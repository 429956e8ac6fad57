#pragma once

#include <QtGlobal>

#include <quazip/quazipfileinfo.h>

namespace hv {

// Whether a ZIP entry is a folder: a name ending in a separator, the DOS folder attribute, or a folder mode of
// an archive made on Unix.
inline bool isFolderEntry(const QuaZipFileInfo64 &info)
{
    constexpr quint32 kDosDirectory = 0x10;
    constexpr quint32 kUnixFileType = 0170000;
    constexpr quint32 kUnixDirectory = 0040000;
    constexpr int kUnixHost = 3;
    const bool unixDirectory =
        (info.versionCreated >> 8) == kUnixHost && ((info.externalAttr >> 16) & kUnixFileType) == kUnixDirectory;
    return info.name.endsWith(u'/') || info.name.endsWith(u'\\') || (info.externalAttr & kDosDirectory) != 0 ||
           unixDirectory;
}

} // namespace hv
