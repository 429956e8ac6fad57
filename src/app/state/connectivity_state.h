#pragma once

#include <QObject>
#include <QPointer>

#include "platform/connectivity_source.h"
#include "state/provider.h"

namespace hv {

// The kind of network reached, none until the first connectivity event; written only by ConnectivityBinder.
inline constexpr StateProvider<ConnectivityResult> connectivityResultProvider{
    [](Ref) { return ConnectivityResult::none; }};

// True unless the last connectivity result was none; notifies only when it flips.
inline constexpr Provider<bool> onlineStateProvider{
    [](Ref ref) { return ref.watch(connectivityResultProvider) != ConnectivityResult::none; }};

// Copies the first result of each connectivity event into connectivityResultProvider while it lives. The
// source sends the current state as its first event, so the program does not stay offline on a network
// that never changes.
class ConnectivityBinder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityBinder)

public:
    ConnectivityBinder(ConnectivitySource &source, ProviderContainer &container, QObject *parent = nullptr);
    ~ConnectivityBinder() override;

private:
    QPointer<ProviderContainer> _container;
};

} // namespace hv
