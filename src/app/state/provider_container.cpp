/*
 * Keeps one element per provider key, creates it on first access and brings it up to date before
 * handing it out. Changes arrive through queueRefresh, which only records a weak reference; flush
 * then works through that queue in order and refreshes elements that are still mounted and in use.
 * Disposal of unused elements is put off to a later turn of the Qt event loop and ends in forget.
 * Once the destructor has begun, elementFor and invalidateKey throw, while flushes and disposal
 * requests are ignored.
 */
#include "state/provider_container.h"

#include <algorithm>

#include <QScopeGuard>

namespace hv {

namespace {

constexpr std::chrono::milliseconds kFirstRetryDelay{200};
constexpr int kRetryDoublings = 5;
constexpr int kMaxRetries = 10;

} // namespace

ProviderContainer::RetryPolicy ProviderContainer::defaultRetryPolicy()
{
    return [](int retryIndex, const std::exception_ptr &) -> std::optional<std::chrono::milliseconds> {
        if (retryIndex < 0 || retryIndex >= kMaxRetries) {
            return std::nullopt;
        }
        // The exponent stops at 5: index 3 gives 200 * 8 = 1600 ms, and indexes 5 to 9 all give
        // 200 * 32 = 6400 ms.
        return kFirstRetryDelay * (1 << std::min(retryIndex, kRetryDoublings));
    };
}

ProviderContainer::ProviderContainer(Clock &clock, std::vector<ProviderOverride> overrides, RetryPolicy retryPolicy)
    : _clock(clock), _retryPolicy(std::move(retryPolicy))
{
    for (auto &entry : overrides) {
        _overrides.insert_or_assign(entry._definition, std::move(entry._build));
    }
}

ProviderContainer::~ProviderContainer()
{
    _shuttingDown = true;
    // The local map owns the elements until all are disposed, so the raw pointers between them
    // stay valid while each one detaches from its dependencies.
    const auto elements = std::exchange(_elements, {});
    for (const auto &[key, element] : elements) {
        element->dispose(true);
    }
    _refreshQueue.clear();
}

std::shared_ptr<detail::ElementBase> ProviderContainer::elementFor(detail::ProviderKey key, const void *definition,
                                                                   CreateElement create)
{
    ensureRunning();
    auto found = _elements.find(key);
    if (found == _elements.end()) {
        auto created = create(definition, *this, overrideFor(key.definition));
        found = _elements.emplace(std::move(key), std::move(created)).first;
    }
    // Copied out of the map, because ensureFresh can run a build that creates other elements, and
    // an insertion may rehash and invalidate `found`.
    std::shared_ptr<detail::ElementBase> result = found->second;
    result->ensureFresh();
    return result;
}

void ProviderContainer::invalidateKey(const detail::ProviderKey &key)
{
    ensureRunning();
    const auto found = _elements.find(key);
    if (found != _elements.end()) {
        const auto keep = found->second;
        keep->invalidate();
    }
}

bool ProviderContainer::hasElement(const detail::ProviderKey &key) const
{
    return _elements.contains(key);
}

std::shared_ptr<const void> ProviderContainer::overrideFor(const void *definition) const
{
    const auto found = _overrides.find(definition);
    return found != _overrides.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<detail::ElementBase>> ProviderContainer::elementsOf(const void *definition) const
{
    std::vector<std::shared_ptr<detail::ElementBase>> result;
    for (const auto &[key, element] : _elements) {
        if (key.definition == definition) {
            result.push_back(element);
        }
    }
    return result;
}

void ProviderContainer::queueRefresh(detail::ElementBase &element)
{
    _refreshQueue.push_back(element.weak_from_this());
}

void ProviderContainer::flush()
{
    // A build started by the loop below flushes again when it completes; that nested call returns
    // here and leaves newly queued elements to the running loop.
    if (_flushing || _shuttingDown) {
        return;
    }
    _flushing = true;
    const auto done = qScopeGuard([this] { _flushing = false; });
    while (!_refreshQueue.empty()) {
        const auto element = _refreshQueue.front().lock();
        _refreshQueue.pop_front();
        // What nobody uses is refreshed at its next read.
        if (element && element->isMounted() && element->isInUse()) {
            element->ensureFresh();
        }
    }
}

void ProviderContainer::scheduleDispose(detail::ElementBase &element)
{
    if (_shuttingDown) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [weak = element.weak_from_this()] {
            // The weak pointer lets the element disappear before this runs, and disposeIfUnused
            // checks again whether someone has started using it since.
            if (const auto target = weak.lock()) {
                target->disposeIfUnused();
            }
        },
        Qt::QueuedConnection);
}

void ProviderContainer::forget(const detail::ProviderKey &key)
{
    _elements.erase(key);
}

void ProviderContainer::ensureRunning() const
{
    if (_shuttingDown) {
        throw ProviderDisposedError();
    }
}

} // namespace hv
