#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// The local copy of the flight memos. The fill stores "" under "flight_memos_updated_at" before it calls
// sync, so the first sync brings every memo.
class FlightMemosService
{
public:
    FlightMemosService() = default;
    virtual ~FlightMemosService() = default;
    Q_DISABLE_COPY_MOVE(FlightMemosService)

    // True once the local memos are in step with the server. This store brings no memos: it requests and
    // writes nothing.
    [[nodiscard]] virtual QCoro::Task<bool> sync() { co_return true; }
};

// Disposed with its last listener.
inline constexpr Provider<std::shared_ptr<FlightMemosService>> flightMemosServiceProvider{
    [](Ref) { return std::make_shared<FlightMemosService>(); }, ProviderLifetime::autoDispose};

} // namespace hv
