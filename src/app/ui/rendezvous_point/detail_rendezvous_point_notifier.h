#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/constant/detail_rendezvous_point_page_type.h"
#include "model/entity/rendezvous_point.h"
#include "state/provider.h"
#include "ui/common/attachment/attachment_check_notifier.h"

namespace hv {

// The reads and the action of the rendezvous-point detail: its attachments as they are on disk (each check
// waits for the stored rows, tests the files and starts, while online, one background download per missing
// file on the kept change-list notifier, so it outlives the detail), whether the add-to-memo button is
// offered, and the add to today's flight memo.
class DetailRendezvousPointNotifier final
{
public:
    explicit DetailRendezvousPointNotifier(Ref ref);

    QCoro::Task<QList<AttachmentEntry>> checkFilesExists(std::shared_ptr<const RendezvousPoint> point);
    QCoro::Task<QList<AttachmentEntry>> checkImagesExists(std::shared_ptr<const RendezvousPoint> point);

    // Opened from the map, for a cs user, online, while today's memo can be made.
    [[nodiscard]] bool shouldShowAddDestinationButton(DetailRendezvousPointPageType type) const;

    // Appends the point to today's memo (the base first when the memo is empty) and sends the memo without
    // waiting. Answers the notification to show and whether it tells a failure (the memo is full).
    struct Notice {
        QString text;
        bool isError = false;
    };
    Notice addToFlightMemo(const RendezvousPoint &point);

private:
    Ref _ref;
};

inline constexpr Provider<std::shared_ptr<DetailRendezvousPointNotifier>> detailRendezvousPointNotifierProvider{
    [](Ref ref) { return std::make_shared<DetailRendezvousPointNotifier>(std::move(ref)); }};

} // namespace hv
