/*
 * Keeps one access token in memory in front of a secure store, with the store, the cached token
 * and a loaded flag in a single state shared by the process. A store must be installed before
 * init, write or deleteToken, which otherwise fail with std::logic_error, except that init returns
 * early once loaded. cachedToken reads memory alone.
 */
#include "common/util/token_storage.h"

#include <stdexcept>
#include <utility>

#include "common/constant/preference_key.h"
#include "platform/secure_store.h"

namespace hv {

namespace {

struct TokenState {
    std::shared_ptr<SecureStore> store;
    std::optional<QString> cached;
    bool loaded = false;
};

TokenState &state()
{
    static TokenState instance;
    return instance;
}

// A copy, so that a reset during an operation leaves the store alive until the operation ends.
std::shared_ptr<SecureStore> installedStore()
{
    if (!state().store) {
        throw std::logic_error("no secure store is installed");
    }
    return state().store;
}

QString key()
{
    return PreferenceKey::kSecureAccessToken.toString();
}

} // namespace

void TokenStorage::install(std::shared_ptr<SecureStore> store)
{
    // Replacing the whole state drops the token and flag that belonged to the previous store.
    state() = TokenState{};
    state().store = std::move(store);
}

void TokenStorage::reset()
{
    state() = TokenState{};
}

std::optional<QString> TokenStorage::cachedToken()
{
    return state().cached;
}

bool TokenStorage::isLoaded()
{
    return state().loaded;
}

QCoro::Task<> TokenStorage::init()
{
    if (state().loaded) {
        co_return;
    }
    const auto store = installedStore();
    std::optional<QString> token = co_await store->read(key());
    state().cached = std::move(token);
    // Set only after the read succeeds: if it throws, the next init reads again.
    state().loaded = true;
}

QCoro::Task<> TokenStorage::write(QString token)
{
    const auto store = installedStore();
    state().cached = token;
    co_await store->write(key(), std::move(token));
}

QCoro::Task<> TokenStorage::deleteToken()
{
    const auto store = installedStore();
    state().cached.reset();
    // Makes a later init read the store again.
    state().loaded = false;
    co_await store->remove(key());
}

} // namespace hv
