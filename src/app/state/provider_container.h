#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "state/provider_element.h"

// Include "state/provider.h": it defines the member templates declared here.

namespace hv {

template <class E>
class BasicProvider;
template <class E, class Arg>
class BasicProviderFamily;

// Replaces a provider's (or a whole family's) build function in one container; made by overrideWith.
class ProviderOverride final
{
private:
    template <class E>
    friend class BasicProvider;
    template <class E, class Arg>
    friend class BasicProviderFamily;
    friend class ProviderContainer;

    ProviderOverride(const void *definition, std::shared_ptr<const void> build)
        : _definition(definition), _build(std::move(build))
    {}

    const void *_definition;
    std::shared_ptr<const void> _build;
};

// Holds the state of every provider: one container per run and one per test. Providers are keyed by the
// address of their definition plus the family argument.
class ProviderContainer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderContainer)

public:
    // The delay before retry number `retryIndex` (0 for the first) of a failed async build, or nothing to
    // give up and keep the error.
    using RetryPolicy =
        std::function<std::optional<std::chrono::milliseconds>(int retryIndex, const std::exception_ptr &error)>;

    // 0.2, 0.4, 0.8, 1.6 and 3.2 s, then 6.4 s, ten retries in all.
    static RetryPolicy defaultRetryPolicy();

    explicit ProviderContainer(Clock &clock, std::vector<ProviderOverride> overrides = {},
                               RetryPolicy retryPolicy = defaultRetryPolicy());
    ~ProviderContainer() override;

    Clock &clock() const { return _clock; }

    template <class P>
    auto read(const P &provider);
    template <class P>
    auto &notifier(const P &provider);
    template <class P, class V>
    void set(const P &provider, V &&value);
    template <class P>
    auto future(const P &provider);
    // Calls fn(prev, next) synchronously after each published change, never for the current value, and
    // onError(error) after each failed build of a provider whose value is not async (without onError the
    // error is logged). The first value after a failure is always a change: prev is the last value before
    // the failure, or the new value when there was none.
    template <class P, class F>
    [[nodiscard]] ProviderSubscription listen(const P &provider, F &&fn, ProviderErrorListener onError = {});
    // A provider or family entry rebuilds at once when in use, otherwise at its next read; a family
    // invalidates every entry.
    template <class P>
    void invalidate(const P &provider);
    // Whether the provider currently has a state in this container.
    template <class P>
    bool exists(const P &provider) const;

private:
    friend class detail::ElementBase;
    friend class Ref;
    template <class P>
    std::shared_ptr<typename P::Element> element(const P &provider);
    // For a use without listening: an unused auto-dispose provider goes at the next turn.
    template <class P>
    std::shared_ptr<typename P::Element> usedOnce(const P &provider);
    // The element of `key`, created by `create(definition, *this, override)` on first use, and fresh.
    using CreateElement = std::shared_ptr<detail::ElementBase> (*)(const void *definition, ProviderContainer &container,
                                                                   const std::shared_ptr<const void> &replaced);
    std::shared_ptr<detail::ElementBase> elementFor(detail::ProviderKey key, const void *definition,
                                                    CreateElement create);
    void invalidateKey(const detail::ProviderKey &key);
    bool hasElement(const detail::ProviderKey &key) const;
    std::shared_ptr<const void> overrideFor(const void *definition) const;
    std::vector<std::shared_ptr<detail::ElementBase>> elementsOf(const void *definition) const;
    void queueRefresh(detail::ElementBase &element);
    void flush();
    void scheduleDispose(detail::ElementBase &element);
    void forget(const detail::ProviderKey &key);
    void ensureRunning() const;

    Clock &_clock;
    RetryPolicy _retryPolicy;
    std::unordered_map<const void *, std::shared_ptr<const void>> _overrides;
    std::unordered_map<detail::ProviderKey, std::shared_ptr<detail::ElementBase>, detail::ProviderKeyHash> _elements;
    std::deque<std::weak_ptr<detail::ElementBase>> _refreshQueue;
    bool _flushing = false;
    bool _shuttingDown = false;
};

} // namespace hv
