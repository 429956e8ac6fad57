/*
 * Builds a confirmation dialog from a title, an optional warning and labelled rows, and handles
 * how it ends. The delete button runs onDelete(); closeAfter() awaits a deletion step and closes
 * with delete_, while the cancel button closes with cancel. A failure given to onFailed() is
 * logged if wanted, then shown through showFailure(), where showRefusal() has the first say before
 * the generic error dialog.
 */
#include "ui/common/kit/delete_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "common/util/log.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/kit/delete_page_title_description.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/fitting_scroll_area.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kBlockHeight = 320;
constexpr int kDeleteConfirmDialogButtonWidth = 160;

// A row whose value wraps onto its lines: the label as DeletePageColumn draws it, over an ElidedLabel as wide
// as the block.
QWidget *limitedRow(const DeleteConfirmRow &row, int width)
{
    // Created without a parent; the layout the caller adds it to takes ownership.
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppStyle::kFormLabelGap);
    QLabel *label = AppStyle::kBodyBold.label(row.label);
    label->setObjectName(u"label"_s);
    column->addWidget(label);
    auto *value = new ElidedLabel(row.value, AppStyle::kBody, row.maxLines, width);
    value->setObjectName(row.key);
    column->addWidget(value);
    return widget;
}

} // namespace

DeleteConfirmDialog::DeleteConfirmDialog(const QString &title, const QString &description,
                                         const std::optional<QString> &warning, const QList<DeleteConfirmRow> &rows,
                                         QWidget *parent, int blockWidth)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _delete(new DeleteButton), _overlay(new RequestOverlay(this))
{
    column()->addWidget(new DeletePageTitleDescription(title, description, warning));

    // A deletion without rows (its warning says what goes) has no block.
    if (!rows.isEmpty()) {
        // At least the block's height, and as tall as its rows where the window leaves room: a fixed height cut the
        // last of five rows.
        auto *block = new FittingScrollArea;
        block->setObjectName(u"deleteRows"_s);
        block->setFixedWidth(blockWidth);
        block->setMinimumHeight(kBlockHeight);
        auto *holder = new QWidget;
        auto *list = new QVBoxLayout(holder);
        list->setContentsMargins(0, 0, 0, 0);
        // The form rows' gap, with the divider in its middle.
        list->setSpacing(AppStyle::kFormRowGap / 2);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Dividers stand only between rows: three rows get two, a single row none.
            if (i > 0) {
                list->addWidget(DeletePageColumn::divider());
            }
            const DeleteConfirmRow &row = rows.at(i);
            // A positive maxLines selects the row limited to that many lines; zero or less selects
            // the plain DeletePageColumn.
            if (row.maxLines > 0) {
                list->addWidget(limitedRow(row, blockWidth));
            } else {
                list->addWidget(new DeletePageColumn(row.key, row.label, row.value));
            }
        }
        // Takes up the spare height when the rows are shorter than the block's 320 minimum, so
        // they stay together at the top.
        list->addStretch(1);
        block->setWidget(holder);
        column()->addWidget(block, 0, Qt::AlignHCenter);
    }

    QHBoxLayout *buttons = addButtonRow();
    _delete->setObjectName(u"deleteButtonKey"_s);
    connect(_delete, &DeleteButton::clicked, this, [this] { onDelete(); });
    buttons->addWidget(_delete);
    auto *cancel = new GradientButton(u"キャンセル"_s, kDeleteConfirmDialogButtonWidth);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &GradientButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });
    buttons->addWidget(cancel);
}

DeleteConfirmDialog::~DeleteConfirmDialog() = default;

// Returning false lets showFailure() go on to the generic dialog; true tells it that the failure
// has been dealt with.
bool DeleteConfirmDialog::showRefusal(Navigator &, const ApiFailure &)
{
    return false;
}

void DeleteConfirmDialog::closeWith(DialogActionType action)
{
    // The hook runs for a deletion only, before the route closes, and even when no Navigator is
    // found.
    if (action == DialogActionType::delete_ && _beforeDeletedClose) {
        _beforeDeletedClose();
    }
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, action);
    }
}

// Any normal completion of step counts as a deletion. An exception from it leaves through the
// co_await, so closeWith() is not reached and the dialog stays open.
QCoro::Task<> DeleteConfirmDialog::closeAfter(QCoro::Task<> step)
{
    const QPointer<DeleteConfirmDialog> self(this);
    co_await step;
    // The dialog can be destroyed while step runs, so members are touched only after this check.
    if (self) {
        closeWith(DialogActionType::delete_);
    }
}

void DeleteConfirmDialog::onFailed(const ApiFailure &failure)
{
    // A transport error is logged itself; other failures have only their kind to log.
    if (_logFailures) {
        if (const std::optional<TransportError> &error = failure.transportError()) {
            log.error(*error);
        } else {
            log.error(text_form::toString(failure.kind()));
        }
    }
    log.info(u"エラー画面を表示"_s);
    // The failure is captured by copy, so the callback does not depend on the caller's reference
    // still being alive.
    whileShown(this, [this, failure] { showFailure(failure); });
}

void DeleteConfirmDialog::showFailure(const ApiFailure &failure)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        return;
    }
    // Asked before the logging below, so only failures that showRefusal() leaves over are logged
    // as Others.
    if (showRefusal(*navigator, failure)) {
        return;
    }
    if (failure.transportError()) {
        log.info(u"【Error】Others"_s);
    } else {
        log.info(u"【Error】Others: "_s + text_form::toString(failure.kind()));
    }
    // Detached because nothing here depends on the answer; this confirmation dialog is not closed
    // by a failure.
    detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
}

} // namespace hv
