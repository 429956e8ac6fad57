#pragma once

#include <stdexcept>

#include <QString>

namespace hv {

// A failure of the local object store. It carries the operation and SQLite's (or the store's) message,
// never a record value, so it is safe to log.
class DbError final : public std::runtime_error
{
public:
    DbError(const QString &operation, const QString &message);

    const QString &operation() const { return _operation; }
    const QString &message() const { return _message; }

private:
    QString _operation;
    QString _message;
};

} // namespace hv
