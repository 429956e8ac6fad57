#pragma once

#include <map>
#include <memory>

#include <QHash>
#include <QSet>

#include "platform/secure_store.h"
#include "support/gate.h"

namespace hv::test {

// Secure storage in memory. Every operation completes at once unless held; failures can be switched on per
// operation.
class MemorySecureStore final : public SecureStore
{
public:
    enum class Operation { read, write, remove };

    MemorySecureStore() = default;

    // While on, every call of the operation fails with SecureStoreError and changes nothing.
    void setFailing(Operation operation, bool failing = true);
    // While held, every call of the operation waits before it does anything; release() lets the waiting
    // calls go on at once, in order, and the later ones pass.
    void hold(Operation operation);
    void release(Operation operation);

    const QHash<QString, QString> &values() const { return _values; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void failIfSet(Operation operation, QStringView name, const QString &key) const;
    // The gate of a held operation, or null.
    Gate *heldGate(Operation operation) const;

    QHash<QString, QString> _values;
    QSet<Operation> _failing;
    std::map<Operation, std::unique_ptr<Gate>> _held;
};

} // namespace hv::test
