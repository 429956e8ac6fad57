/*
 * Runs the life of a loading dialog around a load that a derived class supplies. The first show
 * queues start, and each notifier state lands in onState, which stores it and redraws. The button,
 * a failure or end() finishes the dialog. These endings can follow one another, so cancelOnce and
 * leaveOnce each keep a flag that lets the derived hook run once.
 */
#include "ui/common/local_db/local_db_loading_dialog.h"

#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/local_db/loading_content.h"
#include "ui/common/local_db/loading_title.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMinimumWidth = 360;

} // namespace

LocalDbLoadingDialog::LocalDbLoadingDialog(QWidget *parent) : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setMinimumWidth(kMinimumWidth);
    _title = new LoadingTitle(QString());
    column()->addWidget(_title);
    _content = new LoadingContent(_state);
    column()->addWidget(_content);
    _button = new OutlinedButton(QString(), AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    _button->setObjectName(u"actionButton"_s);
    connect(_button, &QAbstractButton::clicked, this, &LocalDbLoadingDialog::onButton);
    addButtonRow()->addWidget(_button);
    render();
}

LocalDbLoadingDialog::~LocalDbLoadingDialog() = default;

void LocalDbLoadingDialog::end()
{
    // After the button has cancelled a running load this is still true, but _cancelled is already
    // set and no second cancel goes out.
    if (!_state.didSetupAllData) {
        cancelOnce();
    }
    leaveOnce();
}

void LocalDbLoadingDialog::showEvent(QShowEvent *event)
{
    AlertDialog::showEvent(event);
    // A dialog that is hidden and shown again gets another show event; the flag keeps it to one
    // load.
    if (!std::exchange(_started, true)) {
        // After the first frame, from the event loop, so that the dialog is on screen before the load begins.
        QMetaObject::invokeMethod(this, &LocalDbLoadingDialog::start, Qt::QueuedConnection);
    }
}

void LocalDbLoadingDialog::start()
{
    // Closed before its first frame was drawn: nothing to load for.
    if (isMounted()) {
        startLoad();
    }
}

void LocalDbLoadingDialog::onState(const SetupLocalDbState &prev, const SetupLocalDbState &next)
{
    _state = next;
    render();
    // Lets through only the change from false to true. When another step finishes after the
    // failure, both states carry the error and no second error dialog opens.
    if (prev.hasError || !next.hasError) {
        return;
    }
    // Opens the error dialog from the event loop, not inside the notifier's state change. With
    // `this` as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (isMounted()) {
            detach(showErrorThenClose());
        }
    });
}

void LocalDbLoadingDialog::render()
{
    const bool done = _state.didSetupAllData;
    _title->setText(done ? u"データ読み込みが完了しました"_s : u"データを読み込んでいます"_s);
    _content->setState(_state);
    _button->setText(done ? u"閉じる"_s : u"キャンセル"_s);
}

void LocalDbLoadingDialog::onButton()
{
    // Read before the hooks run, so a state that arrives during them can't change the result the
    // dialog closes with.
    const bool done = _state.didSetupAllData;
    if (!done) {
        cancelOnce();
    }
    leaveOnce();
    closeWith(done);
}

QCoro::Task<> LocalDbLoadingDialog::showErrorThenClose()
{
    // The dialog may be destroyed while the error is up; the pointer is then null and no member is
    // touched after the wait.
    const QPointer<LocalDbLoadingDialog> self(this);
    QCoro::Task<std::optional<ErrorDialogActionType>> shown =
        ErrorDialog::show(*Navigator::of(this), ErrorDialogType::error, false);
    const std::optional<ErrorDialogActionType> answer = co_await std::move(shown);
    // Gone already: its end cancelled the load.
    if (!self || answer != ErrorDialogActionType::close) {
        co_return;
    }
    cancelOnce();
    leaveOnce();
    // Asked again, as the dialog may have left the stack during the wait or the two calls above.
    if (isMounted()) {
        closeWith(false);
    }
}

void LocalDbLoadingDialog::cancelOnce()
{
    if (!std::exchange(_cancelled, true)) {
        cancelLoad();
    }
}

void LocalDbLoadingDialog::leaveOnce()
{
    if (!std::exchange(_left, true)) {
        leave();
    }
}

void LocalDbLoadingDialog::closeWith(bool complete)
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, complete ? DialogActionType::complete : DialogActionType::cancel);
    }
}

bool LocalDbLoadingDialog::isMounted() const
{
    const Navigator *navigator = Navigator::of(this);
    return navigator && navigator->routeOf(this).isOpen();
}

} // namespace hv
