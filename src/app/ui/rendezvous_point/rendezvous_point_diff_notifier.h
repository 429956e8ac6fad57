#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point_attachment.h"
#include "model/entity/rendezvous_point_search.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// Brings the rendezvous points changed on the server into the local database and the attachment folders at
// once, after a change on the management page, without waiting for the periodic update. Its state is the last
// change list: loading while a pull runs, then the list, or the error of a failed request, write or attachment
// pass. No screen shows it.
class RendezvousPointDiffNotifier final : public Notifier<AsyncValue<std::optional<ApiRendezvousPoints>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointDiffNotifier)

public:
    explicit RendezvousPointDiffNotifier(Ref ref);
    ~RendezvousPointDiffNotifier() override;

    // Waits for the rendezvous-point change time's turn (another pull or the update may hold it), asks for the
    // changes since the stored time ("" when none is stored), writes them in one transaction, reloads the
    // stored lists, brings the reference files and then the vicinity photos of the changed points in step,
    // and only then stores the reply's change time. A failed request or write stores nothing; a failed pass
    // keeps the change time, so the next pull repeats the changes and their passes.
    QCoro::Task<> fetchRendezvousPointsDiff();

    // Fetch one missing attachment again, at the path its dictionary gives it; nobody waits for them.
    void fetchDetailReferenceFile(std::shared_ptr<RendezvousPointFile> file);
    void fetchDetailVicinityPhotoFile(std::shared_ptr<RendezvousPointImage> image);

private:
    Ref _ref;
};

// Lives for the whole run.
inline constexpr NotifierProvider<RendezvousPointDiffNotifier> rendezvousPointDiffNotifierProvider;

} // namespace hv
