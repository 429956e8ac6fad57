#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QHashFunctions>
#include <QtGlobal>

// The graph of provider states inside a ProviderContainer. Include "state/provider.h" to use providers.

namespace hv {

class Clock;
class ProviderContainer;
class Ref;

// Thrown when a Ref is used after its build was superseded or its provider disposed, and by a container that
// is shutting down.
class ProviderDisposedError final : public std::logic_error
{
public:
    ProviderDisposedError();
};

namespace detail {
class ElementBase;
struct ListenerRecordBase;
} // namespace detail

// Hears a failed build of a provider whose value is not async, with the error that reading it rethrows.
// Async providers carry their failures in their AsyncValue instead.
using ProviderErrorListener = std::function<void(const std::exception_ptr &error)>;

// Keeps one listener registered; closing or destroying it removes the listener.
class ProviderSubscription final
{
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderSubscription &&other) noexcept = default;
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept;
    ~ProviderSubscription();
    Q_DISABLE_COPY(ProviderSubscription)

    void close();

private:
    friend class detail::ElementBase;
    ProviderSubscription(std::weak_ptr<detail::ElementBase> element,
                         std::shared_ptr<detail::ListenerRecordBase> record);

    std::weak_ptr<detail::ElementBase> _element;
    std::shared_ptr<detail::ListenerRecordBase> _record;
};

// Holds an auto-dispose provider alive until it is closed or destroyed.
class KeepAliveLink final
{
public:
    KeepAliveLink() = default;
    KeepAliveLink(KeepAliveLink &&other) noexcept = default;
    KeepAliveLink &operator=(KeepAliveLink &&other) noexcept;
    ~KeepAliveLink();
    Q_DISABLE_COPY(KeepAliveLink)

    void close();

private:
    friend class detail::ElementBase;
    explicit KeepAliveLink(std::weak_ptr<detail::ElementBase> element);

    std::weak_ptr<detail::ElementBase> _element;
};

namespace detail {

// A family argument with its hash and equality. Texts compare by value; a std::shared_ptr compares by the
// address it holds, and holding it here keeps that address from being reused while the entry lives.
class ArgKey
{
public:
    virtual ~ArgKey() = default;
    virtual std::size_t hash() const = 0;
    virtual bool equals(const ArgKey &other) const = 0;
};

template <class Arg>
std::size_t argumentHash(const Arg &argument)
{
    if constexpr (requires { qHash(argument, std::size_t{}); }) {
        return qHash(argument, std::size_t{});
    } else {
        return std::hash<Arg>{}(argument);
    }
}

template <class Arg>
class TypedArgKey final : public ArgKey
{
public:
    explicit TypedArgKey(Arg argument) : _argument(std::move(argument)) {}

    std::size_t hash() const override { return argumentHash(_argument); }
    bool equals(const ArgKey &other) const override
    {
        const auto *typed = dynamic_cast<const TypedArgKey *>(&other);
        return typed != nullptr && typed->_argument == _argument;
    }

private:
    Arg _argument;
};

// A provider definition's address, plus the argument for a family entry.
struct ProviderKey {
    const void *definition = nullptr;
    std::shared_ptr<const ArgKey> argument;

    friend bool operator==(const ProviderKey &a, const ProviderKey &b)
    {
        if (a.definition != b.definition) {
            return false;
        }
        if (!a.argument || !b.argument) {
            return a.argument == b.argument;
        }
        return a.argument->equals(*b.argument);
    }
};

struct ProviderKeyHash {
    std::size_t operator()(const ProviderKey &key) const
    {
        return qHashMulti(0, key.definition, key.argument ? key.argument->hash() : 0);
    }
};

// What a dependent watches: the value (every published change) or the shared future of an async provider
// (replaced when a new build starts after the previous one finished).
enum Channel : unsigned { kValueChannel = 1U, kFutureChannel = 2U };

struct ListenerRecordBase {
    virtual ~ListenerRecordBase() = default;
    bool active = true;
    ProviderErrorListener onError;
};

// A change or a failed build on its way to the listeners of one element.
class ListenerEvent
{
public:
    ListenerEvent() = default;
    Q_DISABLE_COPY_MOVE(ListenerEvent)
    virtual ~ListenerEvent() = default;

    // Tells one listener; false when the listener does not hear this kind of event.
    virtual bool deliver(const ListenerRecordBase &record) const = 0;
    // Called once when some listener did not hear the event.
    virtual void unheard() const {}
};

// The event of a failed build: heard by the listeners' onError; one that some listener cannot hear is logged.
std::unique_ptr<const ListenerEvent> failureEvent(std::exception_ptr error);

// The state one build works in. A Ref points here; superseding the build or disposing the provider unmounts
// it, which runs the onDispose callbacks and closes the build's listen subscriptions.
struct Scope {
    explicit Scope(ElementBase *owner) : element(owner) {}

    ElementBase *element;
    std::vector<std::function<void()>> onDispose;
    std::vector<ProviderSubscription> subscriptions;
};

// One provider's (or family entry's) state in a container. Changes spread by marking: a changed element
// marks its direct watchers dirty and theirs "to check"; an element is refreshed before it is read, pulling
// its dependencies first, so no build ever sees a mix of old and new values.
class ElementBase : public std::enable_shared_from_this<ElementBase>
{
public:
    ElementBase(ProviderContainer &container, ProviderKey key, bool autoDispose);
    virtual ~ElementBase();
    Q_DISABLE_COPY_MOVE(ElementBase)

    const ProviderKey &key() const { return _key; }
    bool isMounted() const { return _mounted; }
    ProviderContainer &container() const { return *_container; }

    // Builds on first use; rebuilds when invalidated or when something it watches changed.
    void ensureFresh();
    void invalidate();
    // Records that this element's current build watches `dependency`.
    void addDependency(ElementBase &dependency, unsigned channels);
    KeepAliveLink keepAlive();
    // An unused auto-dispose element is disposed one event-loop turn later, unless it is used again.
    void maybeScheduleDispose();
    void disposeIfUnused();
    void dispose(bool shuttingDown);
    bool isInUse() const;

protected:
    virtual void performBuild(Ref ref) = 0;
    virtual void onInvalidated() {}
    virtual void onDisposed(bool shuttingDown) { Q_UNUSED(shuttingDown) }

    ProviderSubscription addListener(std::shared_ptr<ListenerRecordBase> record);
    // Tells every active listener of the event. An event raised while the listeners run waits its turn, so
    // every listener hears the events in order; a failing listener does not keep the others from hearing.
    void notifyListeners(std::unique_ptr<const ListenerEvent> event);
    // Marks the watchers of the given channels out of date.
    void markDependentsChanged(unsigned channels);
    // Refreshes the marked elements that are in use (rebuilding them and notifying their listeners).
    void flush();
    void rebuildNow();
    Clock &clock() const;
    std::optional<std::chrono::milliseconds> retryDelay(int retryIndex, const std::exception_ptr &error) const;

private:
    friend class hv::ProviderSubscription;
    friend class hv::KeepAliveLink;
    enum class Freshness { clean, check, dirty };

    void build();
    void tearDownScope();
    void removeListener(const ListenerRecordBase *record);
    void releaseKeepAlive();
    void removeDependent(const ElementBase *dependent);
    void markDirty();
    void markCheck();

    ProviderContainer *_container;
    ProviderKey _key;
    bool _autoDispose;
    bool _mounted = true;
    bool _built = false;
    bool _building = false;
    bool _disposeScheduled = false;
    Freshness _freshness = Freshness::clean;
    std::shared_ptr<Scope> _scope;
    std::vector<std::pair<ElementBase *, unsigned>> _dependencies;
    std::vector<std::pair<ElementBase *, unsigned>> _dependents;
    std::vector<std::shared_ptr<ListenerRecordBase>> _listeners;
    std::deque<std::unique_ptr<const ListenerEvent>> _pendingEvents;
    bool _notifying = false;
    int _keepAliveCount = 0;
};

} // namespace detail
} // namespace hv
