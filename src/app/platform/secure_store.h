#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

// Names the operation, the key and the kind of failure, never a stored value.
class SecureStoreError final : public std::runtime_error
{
public:
    SecureStoreError(QStringView operation, QStringView key, QStringView kind);
};

// Secrets by key in the platform's protected storage.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // Absent when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;

protected:
    SecureStore() = default;
    Q_DISABLE_COPY_MOVE(SecureStore)
};

} // namespace hv
