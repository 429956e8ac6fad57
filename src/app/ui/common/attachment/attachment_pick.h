#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"

class QPushButton;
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

// A form's attachment section: the heading (the label, the "ファイル選択" link, pdfSelectLink or photoSelectLink,
// and the red "※1枚ずつ選択") above the form's chips, `spacing` apart; the link for the form to connect and to
// gray out.
struct AttachmentSection {
    QWidget *widget;
    QPushButton *link;
};
[[nodiscard]] AttachmentSection attachmentSection(const QString &label, bool isImage, QWidget *chips, int spacing);

} // namespace hv
