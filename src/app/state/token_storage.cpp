#include "state/token_storage.h"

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
    // Counts the writes and deletions started, so that only the latest one decides the cache.
    quint64 generation = 0;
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
    reset();
    state().store = std::move(store);
}

void TokenStorage::reset()
{
    // The count goes on, so a write still under way never fills the cache of the next store.
    const quint64 generation = state().generation + 1;
    state() = TokenState{};
    state().generation = generation;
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
    state().loaded = true;
}

QCoro::Task<> TokenStorage::write(QString token)
{
    const auto store = installedStore();
    const quint64 generation = ++state().generation;
    co_await store->write(key(), token);
    // A deletion, another write, an install or a reset started meanwhile has the last word.
    if (state().generation == generation) {
        state().cached = std::move(token);
    }
}

QCoro::Task<> TokenStorage::deleteToken()
{
    const auto store = installedStore();
    ++state().generation;
    state().cached.reset();
    state().loaded = false;
    co_await store->remove(key());
}

} // namespace hv
