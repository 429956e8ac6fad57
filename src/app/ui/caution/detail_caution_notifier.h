#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/caution.h"
#include "state/provider.h"
#include "ui/common/attachment/attachment_check_notifier.h"

namespace hv {

// The reads of the caution detail: its attachments as they are on disk. Each check waits for the stored
// rows, tests the files and starts, while online, one background download per missing file (on the kept
// change-list notifier, so it outlives the detail).
class DetailCautionNotifier final
{
public:
    explicit DetailCautionNotifier(Ref ref);

    QCoro::Task<QList<AttachmentEntry>> checkFilesExists(std::shared_ptr<const Caution> caution);
    QCoro::Task<QList<AttachmentEntry>> checkImagesExists(std::shared_ptr<const Caution> caution);

private:
    Ref _ref;
};

inline constexpr Provider<std::shared_ptr<DetailCautionNotifier>> detailCautionNotifierProvider{
    [](Ref ref) { return std::make_shared<DetailCautionNotifier>(std::move(ref)); }};

} // namespace hv
