#pragma once

#include <functional>
#include <memory>

#include "state/provider_element.h"

namespace hv {

// A provider's handle on the container during one build (and, for a notifier, for the notifier's life).
// It is a cheap value: builds take it by value, which async builds need because they outlive their caller.
// Once the build is superseded or the provider disposed, mounted() is false and every other call throws
// ProviderDisposedError, so code after a co_await checks mounted() first.
class Ref final
{
public:
    // The value, recording a dependency: this provider rebuilds when the watched value changes.
    template <class P>
    auto watch(const P &provider) const;
    // The value without a dependency.
    template <class P>
    auto read(const P &provider) const;
    // The notifier of a notifier provider, without a dependency.
    template <class P>
    auto &notifier(const P &provider) const;
    // Replaces the value of a settable state provider.
    template <class P, class V>
    void set(const P &provider, V &&value) const;
    // co_await the async provider's value (or its error), recording a dependency on its shared future.
    template <class P>
    auto future(const P &provider) const;
    // co_await the async provider's value without a dependency.
    template <class P>
    auto readFuture(const P &provider) const;
    // Calls fn(prev, next) on every published change (and onError on every failed build) until this build
    // ends; see ProviderContainer::listen.
    template <class P, class F>
    void listen(const P &provider, F &&fn, ProviderErrorListener onError = {}) const;
    // A provider, a family entry, or every entry of a family.
    template <class P>
    void invalidate(const P &provider) const;

    // Runs when this build is superseded or the provider disposed.
    void onDispose(std::function<void()> callback) const;
    KeepAliveLink keepAlive() const;
    bool mounted() const;
    ProviderContainer &container() const;
    Clock &clock() const;

private:
    friend class detail::ElementBase;
    explicit Ref(std::shared_ptr<detail::Scope> scope) : _scope(std::move(scope)) {}

    detail::ElementBase &element() const;
    // The provider's element, recorded as a dependency of this build on the given channels.
    template <class P>
    auto dependOn(const P &provider, unsigned channels) const;

    std::shared_ptr<detail::Scope> _scope;
};

} // namespace hv
