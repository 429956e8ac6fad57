/*
 * Implements the nodes of a provider dependency graph, which push change marks outward and pull
 * fresh values on demand. When a value changes, direct dependents watching an affected channel
 * become dirty, those further out become at least check, and newly marked ones are queued in the
 * container. ensureFresh settles an element in check by refreshing its dependencies first, and
 * rebuilds only if that turned it dirty. Listeners, dependents and keep-alive links count as use;
 * when the last one goes, an auto-dispose element asks the container to dispose of it later.
 */
#include "state/provider_element.h"

#include <algorithm>

#include "common/util/log.h"
#include "state/provider.h"
#include "state/provider_container.h"
#include "state/ref.h"

namespace hv {

ProviderDisposedError::ProviderDisposedError() : std::logic_error("the provider was disposed") {}

ProviderSubscription::ProviderSubscription(std::weak_ptr<detail::ElementBase> element,
                                           std::shared_ptr<detail::ListenerRecordBase> record)
    : _element(std::move(element)), _record(std::move(record))
{}

ProviderSubscription &ProviderSubscription::operator=(ProviderSubscription &&other) noexcept
{
    if (this != &other) {
        close();
        _element = std::move(other._element);
        _record = std::move(other._record);
    }
    return *this;
}

ProviderSubscription::~ProviderSubscription()
{
    close();
}

void ProviderSubscription::close()
{
    // Taking the record out first makes a second close do nothing.
    const auto record = std::exchange(_record, nullptr);
    if (!record) {
        return;
    }
    // notifyListeners walks a copy of the listener list, so removal alone would not stop a call to
    // a listener closed in the middle of an event; this flag does.
    record->active = false;
    if (const auto element = _element.lock()) {
        element->removeListener(record.get());
    }
    _element.reset();
}

KeepAliveLink::KeepAliveLink(std::weak_ptr<detail::ElementBase> element) : _element(std::move(element)) {}

KeepAliveLink &KeepAliveLink::operator=(KeepAliveLink &&other) noexcept
{
    if (this != &other) {
        close();
        _element = std::move(other._element);
    }
    return *this;
}

KeepAliveLink::~KeepAliveLink()
{
    close();
}

void KeepAliveLink::close()
{
    // The link is emptied as it is used, so each one lowers the count at most once.
    if (const auto element = std::exchange(_element, {}).lock()) {
        element->releaseKeepAlive();
    }
}

namespace detail {

namespace {

// Keeps a single edge per element and merges the channels: adding mask 1 and then mask 2 leaves
// one edge with mask 3.
void addEdge(std::vector<std::pair<ElementBase *, unsigned>> &edges, ElementBase *other, unsigned channels)
{
    const auto found =
        std::find_if(edges.begin(), edges.end(), [other](const auto &edge) { return edge.first == other; });
    if (found != edges.end()) {
        found->second |= channels;
    } else {
        edges.emplace_back(other, channels);
    }
}

} // namespace

ElementBase::ElementBase(ProviderContainer &container, ProviderKey key, bool autoDispose)
    : _container(&container), _key(std::move(key)), _autoDispose(autoDispose)
{}

ElementBase::~ElementBase() = default;

void ElementBase::ensureFresh()
{
    // A read from inside this element's own build (or from a listener it is notifying) sees the value as it
    // stands; refreshing here would recurse.
    if (_building) {
        return;
    }
    if (!_built) {
        build();
        return;
    }
    // Something upstream may have changed. Refreshing a dependency can mark this element dirty
    // through markDependentsChanged; if none does, the current value still holds and no build is
    // needed.
    if (_freshness == Freshness::check) {
        const auto dependencies = _dependencies;
        for (const auto &[dependency, channels] : dependencies) {
            dependency->ensureFresh();
            if (_freshness == Freshness::dirty) {
                // The rebuild chooses its dependencies anew, so refreshing the rest could be
                // wasted work.
                break;
            }
        }
        if (_freshness == Freshness::check) {
            _freshness = Freshness::clean;
        }
    }
    if (_freshness == Freshness::dirty) {
        build();
    }
}

void ElementBase::invalidate()
{
    if (!_mounted) {
        return;
    }
    onInvalidated();
    _freshness = Freshness::dirty;
    _container->queueRefresh(*this);
    // Dependents get check rather than dirty, since only the rebuild shows whether they are
    // affected.
    for (const auto &[dependent, channels] : std::vector(_dependents)) {
        dependent->markCheck();
    }
    flush();
}

void ElementBase::addDependency(ElementBase &dependency, unsigned channels)
{
    // The edge is stored on both sides as raw pointers. An entry in _dependents counts as use,
    // which keeps disposeIfUnused from dropping the dependency while the edge exists.
    addEdge(_dependencies, &dependency, channels);
    addEdge(dependency._dependents, this, channels);
}

KeepAliveLink ElementBase::keepAlive()
{
    ++_keepAliveCount;
    return KeepAliveLink(weak_from_this());
}

bool ElementBase::isInUse() const
{
    return !_listeners.empty() || !_dependents.empty() || _keepAliveCount > 0;
}

void ElementBase::maybeScheduleDispose()
{
    if (_autoDispose && _mounted && !_disposeScheduled && !isInUse()) {
        _disposeScheduled = true;
        _container->scheduleDispose(*this);
    }
}

void ElementBase::disposeIfUnused()
{
    _disposeScheduled = false;
    if (_mounted && !isInUse()) {
        // forget erases the map's reference and is handed _key by reference, so the element must
        // outlive that call.
        const auto keep = shared_from_this();
        dispose(false);
        _container->forget(_key);
    }
}

void ElementBase::dispose(bool shuttingDown)
{
    if (!_mounted) {
        return;
    }
    // Cleared before any callback runs, so a nested dispose returns at once and no new disposal
    // gets scheduled.
    _mounted = false;
    tearDownScope();
    for (const auto &record : std::exchange(_listeners, {})) {
        record->active = false;
    }
    onDisposed(shuttingDown);
}

ProviderSubscription ElementBase::addListener(std::shared_ptr<ListenerRecordBase> record)
{
    _listeners.push_back(record);
    return ProviderSubscription(weak_from_this(), std::move(record));
}

void ElementBase::markDependentsChanged(unsigned channels)
{
    // An edge with mask 2 ignores a change on channel 1, because 2 & 1 is 0, while mask 3 matches
    // it.
    for (const auto &[dependent, watched] : std::vector(_dependents)) {
        if ((watched & channels) != 0U) {
            dependent->markDirty();
        }
    }
}

void ElementBase::flush()
{
    // A build flushes once it is complete.
    if (!_building) {
        _container->flush();
    }
}

void ElementBase::rebuildNow()
{
    if (_mounted) {
        build();
    }
}

Clock &ElementBase::clock() const
{
    return _container->clock();
}

std::optional<std::chrono::milliseconds> ElementBase::retryDelay(int retryIndex, const std::exception_ptr &error) const
{
    return _container->_retryPolicy ? _container->_retryPolicy(retryIndex, error) : std::nullopt;
}

void ElementBase::build()
{
    const auto keep = shared_from_this();
    // The old edges go before the build collects new ones, so a dependency no longer read stops
    // triggering rebuilds. One left unused for the moment is only scheduled for disposal and
    // survives if this build reads it again.
    tearDownScope();
    _scope = std::make_shared<Scope>(this);
    _freshness = Freshness::clean; // a change during the build marks it dirty again
    _built = true;
    _building = true;
    try {
        performBuild(Ref(_scope));
    } catch (...) {
        // Left set, this flag would make every later ensureFresh return early and suppress the
        // element's flushes.
        _building = false;
        throw;
    }
    _building = false;
    flush();
}

void ElementBase::tearDownScope()
{
    const auto scope = std::exchange(_scope, nullptr);
    if (!scope) {
        return;
    }
    // The scope is shared with the Ref given to the build and may outlive this step; the null
    // pointer cuts its way back to the element.
    scope->element = nullptr;
    scope->subscriptions.clear();
    for (const auto &callback : std::exchange(scope->onDispose, {})) {
        try {
            callback();
        } catch (...) { // one failing callback must not skip the others
            log.error(std::current_exception());
        }
    }
    // Released after the callbacks, so the dependencies still count as in use while those run.
    for (const auto &[dependency, channels] : std::exchange(_dependencies, {})) {
        dependency->removeDependent(this);
    }
}

void ElementBase::removeListener(const ListenerRecordBase *record)
{
    std::erase_if(_listeners, [record](const auto &entry) { return entry.get() == record; });
    maybeScheduleDispose();
}

void ElementBase::releaseKeepAlive()
{
    if (_keepAliveCount > 0) {
        --_keepAliveCount;
    }
    maybeScheduleDispose();
}

void ElementBase::removeDependent(const ElementBase *dependent)
{
    std::erase_if(_dependents, [dependent](const auto &edge) { return edge.first == dependent; });
    maybeScheduleDispose();
}

void ElementBase::markDirty()
{
    if (_freshness == Freshness::dirty) {
        return;
    }
    _freshness = Freshness::dirty;
    _container->queueRefresh(*this);
    for (const auto &[dependent, channels] : std::vector(_dependents)) {
        dependent->markCheck();
    }
}

void ElementBase::markCheck()
{
    // An element already marked passed the mark on when it was set, so the walk can stop. If D
    // depends on B and C, the mark arriving through C finds D in check and goes no further.
    if (_freshness != Freshness::clean) {
        return;
    }
    _freshness = Freshness::check;
    _container->queueRefresh(*this);
    for (const auto &[dependent, channels] : std::vector(_dependents)) {
        dependent->markCheck();
    }
}

namespace {

class FailureEvent final : public ListenerEvent
{
public:
    explicit FailureEvent(std::exception_ptr error) : _error(std::move(error)) {}

    bool deliver(const ListenerRecordBase &record) const override
    {
        if (!record.onError) {
            return false;
        }
        record.onError(_error);
        return true;
    }

    // A failure nobody handles is still reported once.
    void unheard() const override { log.error(_error); }

private:
    std::exception_ptr _error;
};

} // namespace

std::unique_ptr<const ListenerEvent> failureEvent(std::exception_ptr error)
{
    return std::make_unique<const FailureEvent>(std::move(error));
}

void ElementBase::notifyListeners(std::unique_ptr<const ListenerEvent> event)
{
    _pendingEvents.push_back(std::move(event));
    // An event raised by a listener is only appended here and delivered by the outer loop, so
    // listeners finish one event before they see the next.
    if (_notifying) {
        return;
    }
    _notifying = true;
    while (!_pendingEvents.empty()) {
        const std::unique_ptr<const ListenerEvent> current = std::move(_pendingEvents.front());
        _pendingEvents.pop_front();
        bool unheard = false;
        // Copied anew for each event: a listener added during delivery hears from the next event
        // on.
        for (const auto &record : std::vector(_listeners)) {
            if (!record->active) {
                continue;
            }
            try {
                // deliver must stand left of the ||; with the flag first, one unheard result would
                // skip the call for the remaining listeners.
                unheard = !current->deliver(*record) || unheard;
            } catch (...) { // a failing listener must not keep the others from hearing of the event
                log.error(std::current_exception());
            }
        }
        if (unheard) {
            current->unheard();
        }
    }
    _notifying = false;
}

namespace {

class FutureBuildAwaiter final
{
public:
    explicit FutureBuildAwaiter(FutureBuild &build) : _build(build) {}

    bool await_ready() const noexcept { return _build.ready(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _build.suspend(waiter); }
    void await_resume() const noexcept {}

private:
    FutureBuild &_build;
};

QCoro::Task<> awaitFutureBuild(std::unique_ptr<FutureBuild> build, std::weak_ptr<ElementBase> element,
                               quint64 generation)
{
    // `build` is a by-value parameter and so lives in the coroutine frame, which keeps the
    // awaiter's reference valid across the suspension. The element is held weakly and may go away
    // during the wait.
    FutureBuildAwaiter awaiter(*build);
    co_await awaiter;
    build->finish(element, generation);
}

} // namespace

void driveFutureBuild(std::unique_ptr<FutureBuild> build, std::weak_ptr<ElementBase> element, quint64 generation)
{
    // A QCoro task starts at once and keeps running after its task object is dropped, so nothing
    // has to hold the result.
    awaitFutureBuild(std::move(build), std::move(element), generation);
}

} // namespace detail
} // namespace hv
