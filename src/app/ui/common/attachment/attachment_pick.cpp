/*
 * Runs one attachment pick behind a blocking spinner and turns its outcome into at most one error
 * dialog. The picking task raises provider flags rather than returning an error, so the flags are
 * read after it ends, and a thrown exception counts only when no flag explains the failure. The
 * form may be destroyed while the task is suspended, so it is held weakly and checked before its
 * callbacks run.
 */
#include "ui/common/attachment/attachment_pick.h"

#include <exception>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "common/util/log.h"
#include "state/detach.h"
#include "state/provider.h"
#include "ui/common/attachment/attachment_selector_notifier.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

namespace hv {

std::optional<ErrorDialogType> raisedAttachmentFlag(ProviderContainer &container, const AttachmentErrorFlags &flags,
                                                    bool isImage)
{
    if (isImage) {
        if (container.read(flags.errorUploadImageProvider)) {
            return ErrorDialogType::error;
        }
        if (container.read(flags.errorNotJpgProvider)) {
            return ErrorDialogType::notJpg;
        }
        if (container.read(flags.errorImageSizeLimitExceededProvider)) {
            return ErrorDialogType::upload;
        }
        return std::nullopt;
    }
    if (container.read(flags.errorUploadFileProvider)) {
        return ErrorDialogType::error;
    }
    if (container.read(flags.errorFileSizeLimitExceededProvider)) {
        return ErrorDialogType::upload;
    }
    return std::nullopt;
}

QCoro::Task<> pickAttachment(QWidget *form, ProviderContainer &container, const AttachmentErrorFlags &flags,
                             bool isImage, QCoro::Task<> picking, std::function<void()> afterPick,
                             std::function<void()> lowerFlags)
{
    // Only the two pointers are guarded: `container` and `flags` stay references across the
    // suspension, so the caller must keep both alive until the task ends.
    const QPointer<QWidget> self(form);
    const QPointer<Navigator> navigator = Navigator::of(form);
    if (!navigator) {
        co_return;
    }
    const RouteHandle overlay = FullScreenProgressIndicator::show(*navigator);
    bool failed = false;
    try {
        co_await std::move(picking);
    } catch (...) {
        log.error(std::current_exception());
        failed = true;
    }
    // Closed before the form is checked, so the spinner also goes away when the form died during
    // the pick.
    if (navigator) {
        navigator->close(overlay);
    }
    if (!self) {
        co_return;
    }
    afterPick();
    std::optional<ErrorDialogType> type = raisedAttachmentFlag(container, flags, isImage);
    // A raised flag wins over the exception: a throw with the size flag raised shows `upload`, a
    // throw without any flag shows `error`.
    if (!type && failed) {
        type = ErrorDialogType::error;
    }
    if (!type) {
        co_return;
    }
    // Each flag is reported once.
    lowerFlags();
    whileShown(self.data(), [form = self.data(), shown = *type] {
        if (Navigator *each = Navigator::of(form)) {
            detach(ErrorDialog::show(*each, shown, false));
        }
    });
}

} // namespace hv
