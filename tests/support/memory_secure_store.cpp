#include "support/memory_secure_store.h"

namespace hv::test {

void MemorySecureStore::setFailing(Operation operation, bool failing)
{
    if (failing) {
        _failing.insert(operation);
    } else {
        _failing.remove(operation);
    }
}

void MemorySecureStore::failIfSet(Operation operation, QStringView name, const QString &key) const
{
    if (_failing.contains(operation)) {
        throw SecureStoreError(name, key, u"injected");
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    failIfSet(Operation::read, u"read", key);
    const auto found = _values.constFind(key);
    co_return found == _values.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    failIfSet(Operation::write, u"write", key);
    _values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    failIfSet(Operation::remove, u"remove", key);
    _values.remove(key);
    co_return;
}

} // namespace hv::test
