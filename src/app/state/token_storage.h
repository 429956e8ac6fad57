#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

class SecureStore;

// The access token: kept in secure storage and in a cache that the whole program reads synchronously. An
// absent token means nobody is signed in; an empty one is an offline login. A deletion empties the cache
// first, so synchronous readers see the sign-out while secure storage is still busy; a written token is
// cached only once secure storage holds it, so a refused write leaves no token without a session.
class TokenStorage final
{
public:
    TokenStorage() = delete;

    // Start-up installs the keychain, tests a memory store. Installing (or reset) forgets the cache.
    static void install(std::shared_ptr<SecureStore> store);
    static void reset();

    [[nodiscard]] static std::optional<QString> cachedToken();
    [[nodiscard]] static bool isLoaded();

    // Reads the token from secure storage once per run; fails when secure storage does not answer.
    static QCoro::Task<> init();
    // Caches the token once it is stored, unless a later write or a deletion started meanwhile.
    static QCoro::Task<> write(QString token);
    // Clears the cache and forgets that the token was read, then deletes it from secure storage.
    static QCoro::Task<> deleteToken();
};

} // namespace hv
