#pragma once

#include <stdexcept>

#include <QString>
#include <QStringList>

namespace hv {

class Directories;

// A download target that cannot be used: outside the allowed folders, or not writable.
class DownloadFileError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folders downloads may write into. Targets are built from server-supplied names, so this is the
// second line of defence behind the cleaning of each name.
class DownloadRoots final
{
public:
    DownloadRoots() = delete;

    // Replaces the allowed roots. Start-up installs the standard ones; tests install a temporary folder.
    static void install(const QStringList &roots);
    static QStringList installed();
    // The application-support folder and the attachment folder under the documents folder.
    static QStringList standard(const Directories &directories);

    // The cleaned absolute target when it lies below an allowed root, both as written and with every
    // link of its deepest existing folder resolved; throws DownloadFileError otherwise. Creates nothing.
    static QString confine(const QString &target);
};

} // namespace hv
