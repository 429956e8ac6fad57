#pragma once

#include "platform/secure_store.h"

namespace hv {

// The platform keychain through qtkeychain (Windows Credential Store, Secret Service). Never falls back to
// plain files: without a keychain every operation fails.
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
