/*
 * Calls other than mounted() pass through element(), which throws once the shared scope has lost
 * its element.
 */
#include "state/ref.h"

#include "state/provider_container.h"

namespace hv {

detail::ElementBase &Ref::element() const
{
    if (!_scope || _scope->element == nullptr) {
        throw ProviderDisposedError();
    }
    return *_scope->element;
}

void Ref::onDispose(std::function<void()> callback) const
{
    // Called for its throw alone: a callback added to an unmounted scope would miss the teardown
    // that runs it.
    element();
    _scope->onDispose.push_back(std::move(callback));
}

KeepAliveLink Ref::keepAlive() const
{
    return element().keepAlive();
}

bool Ref::mounted() const
{
    return _scope && _scope->element != nullptr;
}

ProviderContainer &Ref::container() const
{
    return element().container();
}

Clock &Ref::clock() const
{
    return container().clock();
}

} // namespace hv
