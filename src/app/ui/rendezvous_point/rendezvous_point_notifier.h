#pragma once

#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point_search.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// The server search of the management page: data without a reply until the page searches, loading while a
// search runs, then one page of results or the error. Only the newest search publishes, so a slow older
// reply never replaces the list of the conditions shown.
class RendezvousPointNotifier final : public Notifier<AsyncValue<std::optional<ApiSearchRendezvousPoint>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointNotifier)

public:
    explicit RendezvousPointNotifier(Ref ref);
    ~RendezvousPointNotifier() override;

    // A reply for a page beyond the last (at least one page existing) asks once more for the last page, and
    // shows that reply whatever its page. Never throws: a reply that does not decode is the error.
    QCoro::Task<> searchRendezvousPoints(RendezvousPointSearch search);

private:
    Ref _ref;
    quint64 _generation = 0;
};

[[nodiscard]] AsyncValue<QList<std::shared_ptr<RendezvousPoint>>>
rowsOf(const AsyncValue<std::optional<ApiSearchRendezvousPoint>> &search);

// Disposed with the page.
inline constexpr NotifierProvider<RendezvousPointNotifier> rendezvousPointNotifierProvider{
    ProviderLifetime::autoDispose};

// The rows of the last reply, as the list shows them: loading while a search runs, the error of a failed one,
// no rows before the first.
inline constexpr Provider<AsyncValue<QList<std::shared_ptr<RendezvousPoint>>>> rendezvousPointRowsProvider{
    [](Ref ref) { return rowsOf(ref.watch(rendezvousPointNotifierProvider)); }, ProviderLifetime::autoDispose};

} // namespace hv
