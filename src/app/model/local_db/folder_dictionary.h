#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/directories.h"

namespace hv {

// A store of files under one of the platform's folders: start-up tells it the folder once, before the
// provider container and any screen exist. Each store is its own type (Self), so each keeps its own folder.
template <class Self, QString (Directories::*Folder)() const>
class FolderDictionary
{
public:
    // A failed folder lookup propagates and ends the start-up.
    static QCoro::Task<> init(const Directories &directories)
    {
        folder() = (directories.*Folder)();
        co_return;
    }

    // Forgets the folder; tests call it between cases.
    static void reset() { folder().clear(); }

    // Empty until init has run.
    [[nodiscard]] static QString baseFolder() { return folder(); }

private:
    static QString &folder()
    {
        static QString value;
        return value;
    }
};

} // namespace hv
