/*
 * Keeps values in a hash and lets a test delay or fail each kind of operation separately. Reads,
 * writes and removals take the same path: wait at the operation's gate if one is held, then throw
 * if failures are on, and only then touch the values. As the failure check follows the wait,
 * switching failures on or off during a hold still decides the outcome of the waiting calls.
 */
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

void MemorySecureStore::hold(Operation operation)
{
    _held[operation] = std::make_unique<Gate>();
}

void MemorySecureStore::release(Operation operation)
{
    const auto found = _held.find(operation);
    if (found == _held.end()) {
        return;
    }
    // Kept alive while it resumes the waiting calls.
    const std::unique_ptr<Gate> gate = std::move(found->second);
    // Erased before the gate opens, so that a call made by a resumed coroutine finds no gate and
    // passes.
    _held.erase(found);
    gate->open();
}

Gate *MemorySecureStore::heldGate(Operation operation) const
{
    const auto found = _held.find(operation);
    return found == _held.end() ? nullptr : found->second.get();
}

void MemorySecureStore::failIfSet(Operation operation, QStringView name, const QString &key) const
{
    if (_failing.contains(operation)) {
        throw SecureStoreError(name, key, u"injected");
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (Gate *gate = heldGate(Operation::read)) {
        co_await *gate;
    }
    failIfSet(Operation::read, u"read", key);
    const auto found = _values.constFind(key);
    // A missing key gives nullopt, a stored empty string a value.
    co_return found == _values.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    if (Gate *gate = heldGate(Operation::write)) {
        co_await *gate;
    }
    failIfSet(Operation::write, u"write", key);
    _values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (Gate *gate = heldGate(Operation::remove)) {
        co_await *gate;
    }
    failIfSet(Operation::remove, u"remove", key);
    _values.remove(key);
    co_return;
}

} // namespace hv::test
