#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"

class QWidget;

namespace hv {

class ProviderContainer;
struct AttachmentErrorFlags;

// The first raised flag of a form's photo or PDF picker, in the order the form reports them.
[[nodiscard]] std::optional<ErrorDialogType> raisedAttachmentFlag(ProviderContainer &container,
                                                                  const AttachmentErrorFlags &flags, bool isImage);

// A form's "add a photo" or "add a PDF": runs `picking` behind the full-screen spinner, then, while `form` is
// still shown, runs `afterPick` and reports the first raised flag (or a pick that threw) once in an error
// dialog, after `lowerFlags` has lowered them all.
QCoro::Task<> pickAttachment(QWidget *form, ProviderContainer &container, const AttachmentErrorFlags &flags,
                             bool isImage, QCoro::Task<> picking, std::function<void()> afterPick,
                             std::function<void()> lowerFlags);

} // namespace hv
