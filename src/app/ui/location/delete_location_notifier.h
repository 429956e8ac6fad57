#pragma once

#include <variant>

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// Deletes one base on the server. The state is done (data), loading while the request runs, or the failure
// (a refusal, no reply, anything thrown); it starts as done.
class DeleteLocationNotifier final : public Notifier<AsyncValue<std::monostate>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteLocationNotifier)

public:
    explicit DeleteLocationNotifier(Ref ref);
    ~DeleteLocationNotifier() override;

    QCoro::Task<> deleteLocation(qint64 locationId);

private:
    Ref _ref;
};

// Lives while the deletion dialog shows.
inline constexpr NotifierProvider<DeleteLocationNotifier> deleteLocationProvider{ProviderLifetime::autoDispose};

} // namespace hv
