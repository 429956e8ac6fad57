#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/caution.h"
#include "model/entity/caution_attachment.h"
#include "state/change_list_notifier.h"
#include "state/provider.h"

namespace hv {

// Brings the cautions changed on the server into the local database at once, after a caution was added,
// edited or deleted, without waiting for the periodic update. No screen shows its state.
class CautionDiffNotifier final : public ChangeListNotifier<ApiCautions>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionDiffNotifier)

public:
    explicit CautionDiffNotifier(Ref ref);
    ~CautionDiffNotifier() override;

    // Stores the changes as the caution row of the pulls' table says (pulled_changes.h), over the cautions in the
    // list. A failed request or write stores nothing; a failed attachment pass keeps the change time, so the next
    // pull brings the same changes and their attachments again.
    QCoro::Task<> fetchCautionsDiff() { return pull(); }
    // Download one reference file (or photo) of a caution again, into the place the attachment folder gives
    // it, and tidy that folder. Runs on the container, so it outlives the detail that asked for it.
    QCoro::Task<> fetchDetailReferenceFile(CautionFile file);
    QCoro::Task<> fetchDetailVicinityPhotoFile(CautionImage image);

protected:
    QCoro::Task<Result<ApiCautions>> fetchChanges(Ref ref, QString updatedAt) override;
    QCoro::Task<bool> store(Ref ref, ApiCautions reply) override;
};

// Lives for the whole run.
inline constexpr NotifierProvider<CautionDiffNotifier> cautionDiffNotifierProvider;

} // namespace hv
