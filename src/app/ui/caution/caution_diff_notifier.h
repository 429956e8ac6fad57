#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/caution.h"
#include "model/entity/caution_attachment.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// Brings the cautions changed on the server into the local database at once, after a caution was added,
// edited or deleted, without waiting for the periodic update. Its state is the last change list: loading
// while a pull runs, then the list, or the error of a failed request or write. No screen shows it.
class CautionDiffNotifier final : public Notifier<AsyncValue<std::optional<ApiCautions>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionDiffNotifier)

public:
    explicit CautionDiffNotifier(Ref ref);
    ~CautionDiffNotifier() override;

    // Waits for the caution change time's turn (another pull or the update may hold it), asks for the changes
    // since the stored time ("" when none is stored), writes them in one transaction, reloads the cautions
    // and brings their attachment folders in step, and only then stores the reply's change time. A failed
    // request or write stores nothing: the cautions and the change time stay as they were.
    QCoro::Task<> fetchCautionsDiff();
    // Download one reference file (or photo) of a caution again, into the place the attachment folder gives
    // it, and tidy that folder. Runs on the container, so it outlives the detail that asked for it.
    QCoro::Task<> fetchDetailReferenceFile(CautionFile file);
    QCoro::Task<> fetchDetailVicinityPhotoFile(CautionImage image);

private:
    Ref _ref;
};

// Lives for the whole run.
inline constexpr NotifierProvider<CautionDiffNotifier> cautionDiffNotifierProvider;

} // namespace hv
