#pragma once

#include <functional>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "state/notifier.h"
#include "state/provider.h"
#include "ui/common/attachment/attachment_check_notifier.h"

namespace hv {

// What a detail's attachment check has found so far: each list once its check has run.
struct DetailAttachmentsState {
    std::optional<QList<AttachmentEntry>> referenceFiles;
    std::optional<QList<AttachmentEntry>> vicinityPhotoFiles;

    bool operator==(const DetailAttachmentsState &) const = default;
};

// Runs a detail's two attachment checks once, the files first, then the photos: each list is published and its
// checked flag raised as its check ends.
class DetailAttachmentsNotifier final : public Notifier<DetailAttachmentsState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailAttachmentsNotifier)

public:
    using Check = std::function<QCoro::Task<QList<AttachmentEntry>>()>;

    // What a record kind checks, and the flags that tell its opener the checks have run.
    struct Checks {
        Check files;
        Check images;
        const StateProvider<bool> *filesChecked = nullptr;
        const StateProvider<bool> *imagesChecked = nullptr;
    };

    explicit DetailAttachmentsNotifier(Ref ref);
    ~DetailAttachmentsNotifier() override;

    QCoro::Task<> check(Checks checks);

private:
    Ref _ref;
};

// One per record kind, disposed with the detail that shows them.
inline constexpr NotifierProvider<DetailAttachmentsNotifier> rendezvousPointDetailAttachmentsProvider{
    ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<DetailAttachmentsNotifier> cautionDetailAttachmentsProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
