#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"
#include "ui/common/kit/request_overlay.h"

namespace hv {

class DeleteButton;
class ApiFailure;
class Navigator;

// One label-over-value row of a deletion; the value label is named `key` (none when empty). With `maxLines`
// the value wraps onto at most that many lines, the last cut with an ellipsis (an ElidedLabel); without, it
// is a QLabel on one line.
struct DeleteConfirmRow {
    QString key;
    QString label;
    QString value;
    int maxLines = 0;
};

// The confirmation of one deletion on the server: the heading, a scrolling block of rows (none without rows), at least
// 320 high and as tall as all its rows where the window allows,
// with dividers (kBlockWidth wide unless the subclass gives its width), "削除する" (named deleteButtonKey) and
// "キャンセル", which closes it with cancel. The subclass starts its request in onDelete and binds the request's
// notifier with bindRequest: while it runs the busy overlay is up; success closes the dialog with delete_; a failure
// opens, on the next turn and only while the dialog is still shown, the subclass's refusal dialog (showRefusal) or else
// the generic error dialog, all closed only by their own buttons. The dialog stays open beneath them.
class DeleteConfirmDialog : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteConfirmDialog)

public:
    static constexpr int kBlockWidth = 480;

    ~DeleteConfirmDialog() override;

    [[nodiscard]] DeleteButton *deleteButton() const { return _delete; }

protected:
    DeleteConfirmDialog(const QString &title, const QString &description, const std::optional<QString> &warning,
                        const QList<DeleteConfirmRow> &rows, QWidget *parent = nullptr, int blockWidth = kBlockWidth);

    // Binds the notifier whose AsyncValue tells how the deletion goes.
    template <class P>
    void bindRequest(ProviderContainer &container, const P &provider)
    {
        _overlay->bind(
            container, provider, [this](const auto &) { closeWith(DialogActionType::delete_); },
            [this](const ApiFailure &failure) { onFailed(failure); });
    }

    // As bindRequest, with a step that runs once the request succeeded and its overlay closed, before the dialog
    // closes with delete_: step(value) returns the task that tells the user what the reply says (the ids the
    // server could not delete, say).
    template <class P, class Step>
    void bindRequest(ProviderContainer &container, const P &provider, Step step)
    {
        _overlay->bind(
            container, provider, [this, step](const auto &value) { detach(closeAfter(step(value))); },
            [this](const ApiFailure &failure) { onFailed(failure); });
    }

    // Runs right before the dialog closes with delete_ (the log line of a screen that names its closing).
    void beforeDeletedClose(std::function<void()> step) { _beforeDeletedClose = std::move(step); }
    // Writes each failure to the log at error level as it arrives (the screens whose failures are logged).
    void logFailuresAsErrors() { _logFailures = true; }

    // "削除する" was pressed.
    virtual void onDelete() = 0;
    // Opens the dialog of a refusal this deletion knows (detached, non-dismissable) and returns true; false
    // for any other failure, which gets the generic error dialog.
    virtual bool showRefusal(Navigator &navigator, const ApiFailure &failure);

private:
    void closeWith(DialogActionType action);
    QCoro::Task<> closeAfter(QCoro::Task<> step);
    void onFailed(const ApiFailure &failure);
    void showFailure(const ApiFailure &failure);

    DeleteButton *_delete;
    RequestOverlay *_overlay;
    std::function<void()> _beforeDeletedClose;
    bool _logFailures = false;
};

} // namespace hv
