#pragma once

// Providers hold the application's shared state. A definition is a global constant holding only a build
// function and flags, so static initialisation order cannot matter; every state lives in the one
// ProviderContainer (one per run, one per test). Builds take their Ref by value.
//
//   inline constexpr StateProvider<ConnectivityResult> connectivityResultProvider{
//       [](Ref) { return ConnectivityResult::none; }};
//   inline constexpr Provider<bool> onlineStateProvider{
//       [](Ref ref) { return ref.watch(connectivityResultProvider) != ConnectivityResult::none; }};
//   inline constexpr NotifierProvider<SessionStateNotifier> sessionStateProvider; // built as N(Ref) or N()
//   inline constexpr FutureProvider<QString> appDirectoryProvider{
//       [](Ref ref) -> QCoro::Task<QString> { co_return co_await ...; }};
//   inline constexpr FutureProviderFamily<QList<City>, QString> citiesProvider{
//       [](Ref ref, QString code) -> QCoro::Task<QList<City>> { auto db = co_await ref.future(isarProvider); ... }};
//   inline constexpr Provider<bool> maskProvider{[](Ref) { return true; }, ProviderLifetime::autoDispose};
//
//   class SessionStateNotifier final : public Notifier<std::shared_ptr<const Auth>>
//   {
//       Q_OBJECT
//   public:
//       explicit SessionStateNotifier(Ref ref) : Notifier(SharedPreference::loadAuth()), _ref(std::move(ref)) {}
//       void signOut() { setState(nullptr); }
//   private:
//       Ref _ref;
//   };
//
//   container.set(connectivityResultProvider, ConnectivityResult::wifi);
//   bool online = container.read(onlineStateProvider);
//   container.notifier(sessionStateProvider).signOut();
//   ProviderSubscription s = container.listen(sessionStateProvider, [](const auto &prev, const auto &next) {});
//   ProviderSubscription t = container.listen(onlineStateProvider, [](bool prev, bool next) {},
//                                             [](const std::exception_ptr &error) {}); // a failed build
//   QString folder = co_await container.future(appDirectoryProvider);  // shared build, error rethrown
//   container.invalidate(citiesProvider);                                // every entry of the family
//   ProviderContainer forTest{fakeClock, {appDirectoryProvider.overrideWithValue(u"/tmp/x"_s)}};

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "platform/clock.h"
#include "state/async_value.h"
#include "state/notifier.h"
#include "state/provider_container.h"
#include "state/provider_element.h"
#include "state/ref.h"

namespace hv {

enum class ProviderLifetime { kept, autoDispose };

namespace detail {

// An element whose value listeners receive as (prev, next), and whose failed builds they receive as the
// error.
template <class V>
class ListenableElement : public ElementBase
{
public:
    using Value = V;
    using Listener = std::function<void(const V &prev, const V &next)>;
    using ElementBase::ElementBase;

    // The current value; rethrows the error of a failed build.
    virtual V value() = 0;

    ProviderSubscription listen(Listener listener, ProviderErrorListener onError = {})
    {
        auto record = std::make_shared<Record>();
        record->listener = std::move(listener);
        record->onError = std::move(onError);
        return addListener(std::move(record));
    }

protected:
    // Marks the watchers of `channels` and tells the listeners of a value change.
    void publish(const V &prev, const V &next, unsigned channels)
    {
        const auto keep = shared_from_this();
        markDependentsChanged(channels);
        if ((channels & kValueChannel) != 0U) {
            notifyListeners(std::make_unique<const Change>(prev, next));
        }
        flush();
    }

    // Marks the watchers of the value and tells the listeners that a build failed.
    void publishError(const std::exception_ptr &error)
    {
        const auto keep = shared_from_this();
        markDependentsChanged(kValueChannel);
        notifyListeners(failureEvent(error));
        flush();
    }

private:
    struct Record final : ListenerRecordBase {
        Listener listener;
    };

    // The queue and the delivery loop are ElementBase's; only the call of the typed listener is compiled
    // per value type.
    class Change final : public ListenerEvent
    {
    public:
        Change(const V &prev, const V &next) : _prev(prev), _next(next) {}

        bool deliver(const ListenerRecordBase &record) const override
        {
            static_cast<const Record &>(record).listener(_prev, _next);
            return true;
        }

    private:
        V _prev;
        V _next;
    };
};

// A derived value (Settable false) or a settable state (true).
template <class T, bool Settable>
class ValueElement final : public ListenableElement<T>
{
public:
    using BuildResult = T;
    using Build = std::function<T(Ref)>;

    ValueElement(ProviderContainer &container, ProviderKey key, bool autoDispose, Build build)
        : ListenableElement<T>(container, std::move(key), autoDispose), _build(std::move(build))
    {}

    T value() override
    {
        if (_error) {
            std::rethrow_exception(_error);
        }
        if (!_value) {
            throw std::logic_error("a provider was read during its own build");
        }
        return *_value;
    }

    void set(T next) requires Settable { assign(std::move(next)); }

    static Build constant(T value)
    {
        return [value = std::move(value)](Ref) { return value; };
    }

protected:
    void performBuild(Ref ref) override
    {
        std::optional<T> next;
        try {
            next.emplace(_build(std::move(ref)));
        } catch (...) {
            // The last value stays as the `prev` of the recovery.
            _error = std::current_exception();
            this->publishError(_error);
            return;
        }
        assign(std::move(*next));
    }

private:
    void assign(T next)
    {
        // Listeners told of a failure hear the recovery even when the value is the one before it.
        const bool recovered = static_cast<bool>(std::exchange(_error, nullptr));
        if (!_value) {
            _value = std::move(next);
            if (recovered) {
                this->publish(*_value, *_value, kValueChannel);
            }
            return;
        }
        T prev = std::exchange(*_value, std::move(next));
        if (recovered || defaultUpdateShouldNotify(prev, *_value)) {
            this->publish(prev, *_value, kValueChannel);
        }
    }

    Build _build;
    std::optional<T> _value;
    std::exception_ptr _error;
};

// Owns the notifier; its state is the provider's value.
template <class N>
class NotifierElement final : public ListenableElement<typename N::State>, private NotifierSink<typename N::State>
{
public:
    using State = typename N::State;
    static_assert(std::is_base_of_v<Notifier<State>, N>, "a notifier derives from Notifier<State>");
    using BuildResult = std::unique_ptr<N>;
    using Build = std::function<std::unique_ptr<N>(Ref)>;

    NotifierElement(ProviderContainer &container, ProviderKey key, bool autoDispose, Build build)
        : ListenableElement<State>(container, std::move(key), autoDispose), _build(std::move(build))
    {}
    ~NotifierElement() override { release(true); }
    Q_DISABLE_COPY_MOVE(NotifierElement)

    State value() override { return notifier().state(); }

    N &notifier()
    {
        if (_error) {
            std::rethrow_exception(_error);
        }
        if (!_notifier) {
            throw std::logic_error("a notifier was read during its own build");
        }
        return *_notifier;
    }

    static std::unique_ptr<N> defaultBuild(Ref ref)
    {
        if constexpr (std::is_constructible_v<N, Ref>) {
            return std::make_unique<N>(std::move(ref));
        } else {
            return std::make_unique<N>();
        }
    }

    template <class Arg>
    static std::unique_ptr<N> defaultFamilyBuild(Ref ref, Arg argument)
    {
        return std::make_unique<N>(std::move(ref), std::move(argument));
    }

protected:
    void performBuild(Ref ref) override
    {
        std::unique_ptr<N> next;
        try {
            next = _build(std::move(ref));
            if (!next) {
                throw std::logic_error("a notifier build returned no notifier");
            }
        } catch (...) {
            // The last state stays as the `prev` of the recovery.
            if (_notifier) {
                _lastState = _notifier->state();
            }
            release(false);
            _error = std::current_exception();
            this->publishError(_error);
            return;
        }
        std::optional<State> prev = std::exchange(_lastState, std::nullopt);
        if (_notifier) {
            prev = _notifier->state();
        }
        const bool recovered = static_cast<bool>(std::exchange(_error, nullptr));
        release(false);
        _notifier = std::move(next);
        base(*_notifier)._sink = this;
        const State &state = _notifier->state();
        // Listeners told of a failure hear the recovery even when the state is the one before it.
        if (recovered) {
            this->publish(prev ? *prev : state, state, kValueChannel);
        } else if (prev && base(*_notifier).updateShouldNotify(*prev, state)) {
            this->publish(*prev, state, kValueChannel);
        }
    }

    void onDisposed(bool shuttingDown) override { release(shuttingDown); }

private:
    static Notifier<State> &base(N &notifier) { return notifier; }

    void notifierStateChanged(const State &prev, const State &next) override
    {
        this->publish(prev, next, kValueChannel);
    }

    // A replaced or disposed notifier may still be on the call stack, hence deleteLater; at shutdown there
    // may be no event loop left to run it.
    void release(bool now)
    {
        if (!_notifier) {
            return;
        }
        base(*_notifier)._sink = nullptr;
        if (now) {
            _notifier.reset();
        } else {
            _notifier.release()->deleteLater();
        }
    }

    Build _build;
    std::unique_ptr<N> _notifier;
    std::optional<State> _lastState;
    std::exception_ptr _error;
};

// The outcome of one async build, shared by every awaiter.
template <class T>
class SharedResult final
{
public:
    bool isDone() const { return _value.has_value() || static_cast<bool>(_error); }
    void setValue(T value) { _value = std::move(value); }
    void setError(std::exception_ptr error) { _error = std::move(error); }
    void addWaiter(std::coroutine_handle<> waiter) { _waiting.push_back(waiter); }

    void resumeWaiters()
    {
        const auto waiting = std::exchange(_waiting, {});
        for (const auto waiter : waiting) {
            waiter.resume();
        }
    }

    T get() const
    {
        if (_error) {
            std::rethrow_exception(_error);
        }
        return *_value;
    }

private:
    std::optional<T> _value;
    std::exception_ptr _error;
    std::vector<std::coroutine_handle<>> _waiting;
};

// What co_await ref.future(p) and container.future(p) suspend on. The link keeps an auto-dispose provider
// alive while it is awaited.
template <class T>
class FutureAwaiter final
{
public:
    FutureAwaiter(std::shared_ptr<SharedResult<T>> result, KeepAliveLink link)
        : _result(std::move(result)), _link(std::move(link))
    {}

    bool await_ready() const { return _result->isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) { _result->addWaiter(waiter); }
    T await_resume()
    {
        _link.close();
        return _result->get();
    }

private:
    std::shared_ptr<SharedResult<T>> _result;
    KeepAliveLink _link;
};

// One running build of a future provider, seen without its value type, so that the coroutine that waits for
// it is compiled once (provider_element.cpp) and not once per value type in every unit that reads a future
// provider.
class FutureBuild
{
public:
    FutureBuild() = default;
    Q_DISABLE_COPY_MOVE(FutureBuild)
    virtual ~FutureBuild() = default;

    virtual bool ready() const noexcept = 0;
    virtual void suspend(std::coroutine_handle<> waiter) noexcept = 0;
    // Takes the outcome of the finished build and hands it to its element, if that still lives.
    virtual void finish(const std::weak_ptr<ElementBase> &element, quint64 generation) = 0;
};

// Waits for the build and then finishes it; returns at the build's first suspension.
void driveFutureBuild(std::unique_ptr<FutureBuild> build, std::weak_ptr<ElementBase> element, quint64 generation);

// An async value. Any number of awaiters share one build; a failed build is retried on the container's
// clock as its retry policy says, and success or invalidation resets the count.
template <class T>
class FutureElement final : public ListenableElement<AsyncValue<T>>
{
public:
    using BuildResult = QCoro::Task<T>;
    using Build = std::function<QCoro::Task<T>(Ref)>;

    FutureElement(ProviderContainer &container, ProviderKey key, bool autoDispose, Build build)
        : ListenableElement<AsyncValue<T>>(container, std::move(key), autoDispose), _build(std::move(build))
    {}
    Q_DISABLE_COPY_MOVE(FutureElement)
    ~FutureElement() override = default;

    AsyncValue<T> value() override { return _state; }

    FutureAwaiter<T> awaiter() { return FutureAwaiter<T>(_result, this->keepAlive()); }

    static Build constant(T value)
    {
        return [value = std::move(value)](Ref) { return ready(value); };
    }

protected:
    void performBuild(Ref ref) override
    {
        if (!_retrying) {
            _retryCount = 0;
        }
        _retryTimer.reset();
        const quint64 generation = ++_generation;
        const bool firstBuild = !_started;
        _started = true;
        // Awaiters of a build that has not finished get the result of this newer one.
        const bool replaced = !_result || _result->isDone();
        if (replaced) {
            _result = std::make_shared<SharedResult<T>>();
        }
        const auto result = _result;
        const AsyncValue<T> prev = _state;
        _state = _state.reloading();
        _inBuild = true;
        _finishedInBuild = false;
        start(std::move(ref), generation);
        _inBuild = false;
        if (!firstBuild) {
            const unsigned channels =
                (defaultUpdateShouldNotify(prev, _state) ? kValueChannel : 0U) | (replaced ? kFutureChannel : 0U);
            this->publish(prev, _state, channels);
        }
        if (_finishedInBuild) {
            result->resumeWaiters();
        }
    }

    void onInvalidated() override { _retryTimer.reset(); }

    void onDisposed(bool shuttingDown) override
    {
        Q_UNUSED(shuttingDown)
        _retryTimer.reset();
        ++_generation; // a build still running publishes nothing
        if (_result && !_result->isDone()) {
            _result->setError(std::make_exception_ptr(ProviderDisposedError()));
            _result->resumeWaiters();
        }
    }

private:
    static QCoro::Task<T> ready(T value) { co_return value; }

    // The typed side of a running build: plain functions around the task's own awaiter.
    class Running final : public FutureBuild
    {
    public:
        explicit Running(QCoro::Task<T> task) : _task(std::move(task)), _awaiter(_task.operator co_await()) {}
        Q_DISABLE_COPY_MOVE(Running)
        ~Running() override = default;

        bool ready() const noexcept override { return _awaiter.await_ready(); }
        void suspend(std::coroutine_handle<> waiter) noexcept override { _awaiter.await_suspend(waiter); }

        void finish(const std::weak_ptr<ElementBase> &element, quint64 generation) override
        {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(_awaiter.await_resume());
            } catch (...) {
                error = std::current_exception();
            }
            if (const auto self = std::static_pointer_cast<FutureElement>(element.lock())) {
                self->finish(generation, std::move(value), error);
            }
        }

    private:
        QCoro::Task<T> _task;
        decltype(std::declval<const QCoro::Task<T> &>().operator co_await()) _awaiter;
    };

    void start(Ref ref, quint64 generation)
    {
        QCoro::Task<T> task;
        try {
            task = _build(std::move(ref));
        } catch (...) {
            finish(generation, std::nullopt, std::current_exception());
            return;
        }
        driveFutureBuild(std::make_unique<Running>(std::move(task)), this->weak_from_this(), generation);
    }

    void finish(quint64 generation, std::optional<T> value, const std::exception_ptr &error)
    {
        if (generation != _generation || !this->isMounted()) {
            return;
        }
        const auto result = _result;
        const AsyncValue<T> prev = _state;
        if (error) {
            _state = _state.failed(error);
            result->setError(error);
            scheduleRetry(error);
        } else {
            _retryCount = 0;
            _state = AsyncValue<T>::data(*value);
            result->setValue(std::move(*value));
        }
        if (_inBuild) {
            _finishedInBuild = true;
            return;
        }
        this->publish(prev, _state, defaultUpdateShouldNotify(prev, _state) ? kValueChannel : 0U);
        result->resumeWaiters();
    }

    void scheduleRetry(const std::exception_ptr &error)
    {
        const auto delay = this->retryDelay(_retryCount, error);
        if (!delay) {
            return;
        }
        // The timer belongs to this element, so its callback never outlives it.
        _retryTimer = this->clock().singleShot(*delay, [this] {
            ++_retryCount;
            _retrying = true;
            this->rebuildNow();
            _retrying = false;
        });
    }

    Build _build;
    AsyncValue<T> _state;
    std::shared_ptr<SharedResult<T>> _result;
    std::unique_ptr<ClockTimer> _retryTimer;
    quint64 _generation = 0;
    int _retryCount = 0;
    bool _started = false;
    bool _retrying = false;
    bool _inBuild = false;
    bool _finishedInBuild = false;
};

template <class P>
concept ProviderFamilyDefinition = requires
{
    typename P::FamilyTag;
};

} // namespace detail

// A provider definition: a build function and flags, no state. Use the aliases below.
template <class E>
class BasicProvider final
{
public:
    using Element = E;
    using Build = typename Element::BuildResult (*)(Ref);
    using OverrideBuild = std::function<typename Element::BuildResult(Ref)>;

    constexpr explicit BasicProvider(Build build, ProviderLifetime lifetime = ProviderLifetime::kept)
        : _build(build), _lifetime(lifetime)
    {}
    // A notifier built as N(Ref) or N().
    constexpr explicit BasicProvider(ProviderLifetime lifetime = ProviderLifetime::kept) requires requires
    {
        &Element::defaultBuild;
    } : _build(&Element::defaultBuild), _lifetime(lifetime) {}

    ProviderOverride overrideWith(OverrideBuild build) const
    {
        return ProviderOverride(this, std::make_shared<const OverrideBuild>(std::move(build)));
    }
    template <class V>
    ProviderOverride overrideWithValue(V value) const requires requires
    {
        Element::constant(std::move(value));
    }
    {
        return overrideWith(Element::constant(std::move(value)));
    }

    // Used by the container.
    detail::ProviderKey key() const { return {this, nullptr}; }
    std::shared_ptr<Element> createElement(ProviderContainer &container,
                                           const std::shared_ptr<const void> &replaced) const
    {
        OverrideBuild build =
            replaced ? *std::static_pointer_cast<const OverrideBuild>(replaced) : OverrideBuild(_build);
        return std::make_shared<Element>(container, key(), _lifetime == ProviderLifetime::autoDispose,
                                         std::move(build));
    }

private:
    Build _build;
    ProviderLifetime _lifetime;
};

template <class Family>
class ProviderFamilyMember;

// A family of providers: one state per argument. Arguments compare with == (texts by value, a
// std::shared_ptr by the object it points to).
template <class E, class Arg>
class BasicProviderFamily final
{
public:
    using Element = E;
    using FamilyTag = void;
    using Argument = Arg;
    using Build = typename Element::BuildResult (*)(Ref, Arg);
    using OverrideBuild = std::function<typename Element::BuildResult(Ref, Arg)>;

    constexpr explicit BasicProviderFamily(Build build, ProviderLifetime lifetime = ProviderLifetime::kept)
        : _build(build), _lifetime(lifetime)
    {}
    // A notifier built as N(Ref, Arg).
    constexpr explicit BasicProviderFamily(ProviderLifetime lifetime = ProviderLifetime::kept) requires requires
    {
        &Element::template defaultFamilyBuild<Arg>;
    } : _build(&Element::template defaultFamilyBuild<Arg>), _lifetime(lifetime) {}

    ProviderFamilyMember<BasicProviderFamily> operator()(Arg argument) const
    {
        return ProviderFamilyMember<BasicProviderFamily>(*this, std::move(argument));
    }

    ProviderOverride overrideWith(OverrideBuild build) const
    {
        return ProviderOverride(this, std::make_shared<const OverrideBuild>(std::move(build)));
    }

private:
    friend class ProviderFamilyMember<BasicProviderFamily>;

    Build _build;
    ProviderLifetime _lifetime;
};

// One entry of a family, used like a provider: ref.watch(citiesProvider(code)).
template <class Family>
class ProviderFamilyMember final
{
public:
    using Element = typename Family::Element;
    using Arg = typename Family::Argument;

    ProviderFamilyMember(const Family &family, Arg argument) : _family(&family), _argument(std::move(argument)) {}

    // Used by the container.
    detail::ProviderKey key() const { return {_family, std::make_shared<const detail::TypedArgKey<Arg>>(_argument)}; }
    std::shared_ptr<Element> createElement(ProviderContainer &container,
                                           const std::shared_ptr<const void> &replaced) const
    {
        using OverrideBuild = typename Family::OverrideBuild;
        OverrideBuild build =
            replaced ? *std::static_pointer_cast<const OverrideBuild>(replaced) : OverrideBuild(_family->_build);
        auto bound = [build = std::move(build), argument = _argument](Ref ref) {
            return build(std::move(ref), argument);
        };
        return std::make_shared<Element>(container, key(), _family->_lifetime == ProviderLifetime::autoDispose,
                                         std::move(bound));
    }

private:
    const Family *_family;
    Arg _argument;
};

template <class T>
using Provider = BasicProvider<detail::ValueElement<T, false>>;
template <class T>
using StateProvider = BasicProvider<detail::ValueElement<T, true>>;
template <class N>
using NotifierProvider = BasicProvider<detail::NotifierElement<N>>;
template <class T>
using FutureProvider = BasicProvider<detail::FutureElement<T>>;

template <class T, class Arg>
using ProviderFamily = BasicProviderFamily<detail::ValueElement<T, false>, Arg>;
template <class T, class Arg>
using StateProviderFamily = BasicProviderFamily<detail::ValueElement<T, true>, Arg>;
template <class N, class Arg>
using NotifierProviderFamily = BasicProviderFamily<detail::NotifierElement<N>, Arg>;
template <class T, class Arg>
using FutureProviderFamily = BasicProviderFamily<detail::FutureElement<T>, Arg>;

// Container members.

template <class P>
std::shared_ptr<typename P::Element> ProviderContainer::element(const P &provider)
{
    auto found = elementFor(provider.key(), &provider,
                            [](const void *definition, ProviderContainer &container,
                               const std::shared_ptr<const void> &replaced) -> std::shared_ptr<detail::ElementBase> {
                                return static_cast<const P *>(definition)->createElement(container, replaced);
                            });
    return std::static_pointer_cast<typename P::Element>(std::move(found));
}

template <class P>
std::shared_ptr<typename P::Element> ProviderContainer::usedOnce(const P &provider)
{
    auto found = element(provider);
    found->maybeScheduleDispose();
    return found;
}

template <class P>
auto ProviderContainer::read(const P &provider)
{
    return usedOnce(provider)->value();
}

template <class P>
auto &ProviderContainer::notifier(const P &provider)
{
    return usedOnce(provider)->notifier();
}

template <class P, class V>
void ProviderContainer::set(const P &provider, V &&value)
{
    usedOnce(provider)->set(std::forward<V>(value));
}

template <class P>
auto ProviderContainer::future(const P &provider)
{
    return element(provider)->awaiter();
}

template <class P, class F>
ProviderSubscription ProviderContainer::listen(const P &provider, F &&fn, ProviderErrorListener onError)
{
    return element(provider)->listen(std::forward<F>(fn), std::move(onError));
}

template <class P>
void ProviderContainer::invalidate(const P &provider)
{
    if constexpr (detail::ProviderFamilyDefinition<P>) {
        ensureRunning();
        for (const auto &entry : elementsOf(&provider)) {
            entry->invalidate();
        }
    } else {
        invalidateKey(provider.key());
    }
}

template <class P>
bool ProviderContainer::exists(const P &provider) const
{
    return hasElement(provider.key());
}

// Ref members.

template <class P>
auto Ref::dependOn(const P &provider, unsigned channels) const
{
    detail::ElementBase &self = element();
    auto found = container().element(provider);
    self.addDependency(*found, channels);
    return found;
}

template <class P>
auto Ref::watch(const P &provider) const
{
    return dependOn(provider, detail::kValueChannel)->value();
}

template <class P>
auto Ref::read(const P &provider) const
{
    return container().read(provider);
}

template <class P>
auto &Ref::notifier(const P &provider) const
{
    return container().notifier(provider);
}

template <class P, class V>
void Ref::set(const P &provider, V &&value) const
{
    container().set(provider, std::forward<V>(value));
}

template <class P>
auto Ref::future(const P &provider) const
{
    return dependOn(provider, detail::kFutureChannel)->awaiter();
}

template <class P>
auto Ref::readFuture(const P &provider) const
{
    return container().future(provider);
}

template <class P, class F>
void Ref::listen(const P &provider, F &&fn, ProviderErrorListener onError) const
{
    auto subscription = container().listen(provider, std::forward<F>(fn), std::move(onError));
    _scope->subscriptions.push_back(std::move(subscription));
}

template <class P>
void Ref::invalidate(const P &provider) const
{
    container().invalidate(provider);
}

} // namespace hv
