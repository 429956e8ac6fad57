#pragma once

#include <QTemporaryDir>

#include "platform/directories.h"

namespace hv::test {

// The program's folders below one temporary folder, removed with it. The documents, downloads and temporary
// folders exist from the start; the application-support folder is left to whoever writes there first.
class TemporaryDirectories final : public Directories
{
public:
    TemporaryDirectories();

    QString root() const { return _root.path(); }

    QString applicationSupport() const override;
    QString documents() const override;
    QString downloads() const override;
    QString temporary() const override;

private:
    QTemporaryDir _root;
};

} // namespace hv::test
