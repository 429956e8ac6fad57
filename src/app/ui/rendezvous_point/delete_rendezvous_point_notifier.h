#pragma once

#include <optional>
#include <variant>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/api_bulk_delete_rendezvous_points_result.h"
#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

// The deletion of one rendezvous point on the server: data, loading while it runs, then data or the error.
class DeleteRendezvousPointNotifier final : public RequestNotifier<std::monostate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteRendezvousPointNotifier)

public:
    explicit DeleteRendezvousPointNotifier(Ref ref);
    ~DeleteRendezvousPointNotifier() override;

    QCoro::Task<> deleteRendezvousPoint(qint64 id);

private:
    Ref _ref;
};

// The deletion of the ticked points in one request; the reply names the ids deleted and those that were not.
class MultiDeleteRendezvousPointNotifier final
    : public RequestNotifier<std::optional<ApiBulkDeleteRendezvousPointsResult>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiDeleteRendezvousPointNotifier)

public:
    explicit MultiDeleteRendezvousPointNotifier(Ref ref);
    ~MultiDeleteRendezvousPointNotifier() override;

    QCoro::Task<> multiDeleteRendezvousPoint(QList<qint64> ids);

private:
    Ref _ref;
};

// Each disposed with its dialog.
inline constexpr NotifierProvider<DeleteRendezvousPointNotifier> deleteRendezvousPointProvider{
    ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<MultiDeleteRendezvousPointNotifier> multiDeleteRendezvousPointProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
