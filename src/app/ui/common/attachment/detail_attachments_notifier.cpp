/*
 * Runs a detail's file check and then its photo check, publishing after each so that the files can
 * show while the photos are still pending. `checks` is taken by value, which keeps the callables
 * alive across the awaits.
 */
#include "ui/common/attachment/detail_attachments_notifier.h"

#include <utility>

#include <QPointer>

namespace hv {

DetailAttachmentsNotifier::DetailAttachmentsNotifier(Ref ref) : Notifier({}), _ref(std::move(ref)) {}

DetailAttachmentsNotifier::~DetailAttachmentsNotifier() = default;

QCoro::Task<> DetailAttachmentsNotifier::check(Checks checks)
{
    const QPointer<DetailAttachmentsNotifier> self(this);
    const Ref ref = _ref;
    QCoro::Task<QList<AttachmentEntry>> files = checks.files();
    const QList<AttachmentEntry> referenceFiles = co_await std::move(files);
    // The detail may have closed during the check; stopping here also skips the photo check.
    if (!self || !ref.mounted()) {
        co_return;
    }
    // The state is set before the flag, so whoever reacts to the flag already finds the list.
    // Unset photos mean "not checked yet", unlike an empty list.
    setState({.referenceFiles = referenceFiles, .vicinityPhotoFiles = std::nullopt});
    if (checks.filesChecked) {
        ref.set(*checks.filesChecked, true);
    }
    QCoro::Task<QList<AttachmentEntry>> images = checks.images();
    const QList<AttachmentEntry> vicinityPhotoFiles = co_await std::move(images);
    if (!self || !ref.mounted()) {
        co_return;
    }
    setState({.referenceFiles = referenceFiles, .vicinityPhotoFiles = vicinityPhotoFiles});
    if (checks.imagesChecked) {
        ref.set(*checks.imagesChecked, true);
    }
}

} // namespace hv
