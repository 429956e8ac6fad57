#pragma once

#include <stdexcept>

#include <QString>

namespace hv {

class DirectoryError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folders the program keeps its files in. Each throws DirectoryError when the platform has none.
class Directories
{
public:
    virtual ~Directories() = default;

    // The program's own folder: preferences, local database, tile cache.
    virtual QString applicationSupport() const = 0;
    virtual QString documents() const = 0;
    virtual QString downloads() const = 0;
    virtual QString temporary() const = 0;

protected:
    Directories() = default;
    Q_DISABLE_COPY_MOVE(Directories)
};

// The platform's standard folders; the program's own folder is named kAppStorageName.
class StandardDirectories final : public Directories
{
public:
    StandardDirectories() = default;

    QString applicationSupport() const override;
    QString documents() const override;
    QString downloads() const override;
    QString temporary() const override;
};

} // namespace hv
