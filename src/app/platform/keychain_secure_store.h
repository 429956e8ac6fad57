#pragma once

#include "platform/secure_store.h"

namespace hv {

// The platform keychain through qtkeychain (Windows Credential Store, Secret Service). Never falls back to
// plain files: without a keychain every operation fails. The jobs run on one keychain thread for the whole
// program, so that the keychain's replies are taken while the caller's thread is busy (at start-up, building
// the first screen); an operation finishes even when its store has gone.
class KeychainSecureStore final : public SecureStore
{
public:
    // Entries of the program live under kAppStorageName; tests pass a service of their own.
    KeychainSecureStore();
    explicit KeychainSecureStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};

} // namespace hv
