#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point_attachment.h"
#include "model/entity/rendezvous_point_search.h"
#include "state/change_list_notifier.h"
#include "state/provider.h"

namespace hv {

// Brings the rendezvous points changed on the server into the local database and the attachment folders at
// once, after a change on the management page, without waiting for the periodic update. No screen shows its
// state.
class RendezvousPointDiffNotifier final : public ChangeListNotifier<ApiRendezvousPoints>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointDiffNotifier)

public:
    explicit RendezvousPointDiffNotifier(Ref ref);
    ~RendezvousPointDiffNotifier() override;

    // Stores the changes as the rendezvous-point row of the pulls' table says (pulled_changes.h), over the points
    // in the list. A failed request or write stores nothing; a failed pass keeps the change time, so the next
    // pull repeats the changes and their passes.
    QCoro::Task<> fetchRendezvousPointsDiff() { return pull(); }

    // Fetch one missing attachment again, at the path its dictionary gives it; nobody waits for them.
    void fetchDetailReferenceFile(std::shared_ptr<RendezvousPointFile> file);
    void fetchDetailVicinityPhotoFile(std::shared_ptr<RendezvousPointImage> image);

protected:
    QCoro::Task<Result<ApiRendezvousPoints>> fetchChanges(Ref ref, QString updatedAt) override;
    QCoro::Task<bool> store(Ref ref, ApiRendezvousPoints reply) override;
};

// Lives for the whole run.
inline constexpr NotifierProvider<RendezvousPointDiffNotifier> rendezvousPointDiffNotifierProvider;

} // namespace hv
