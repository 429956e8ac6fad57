#pragma once

#include <QHash>
#include <QSet>

#include "platform/secure_store.h"

namespace hv::test {

// Secure storage in memory. Every operation completes at once; failures can be switched on per operation.
class MemorySecureStore final : public SecureStore
{
public:
    enum class Operation { read, write, remove };

    MemorySecureStore() = default;

    // While on, every call of the operation fails with SecureStoreError and changes nothing.
    void setFailing(Operation operation, bool failing = true);

    const QHash<QString, QString> &values() const { return _values; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void failIfSet(Operation operation, QStringView name, const QString &key) const;

    QHash<QString, QString> _values;
    QSet<Operation> _failing;
};

} // namespace hv::test
