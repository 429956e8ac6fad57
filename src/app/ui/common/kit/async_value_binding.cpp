/*
 * Turns the loading, content and failure steps of an asynchronous value into what its owner widget
 * shows, and opens the overlay or error dialog its policy asks for. A failure meant for a dialog
 * waits in _pending until the owner is visible in an open route; both fail and the owner's show
 * event try to report it. report then opens the dialog, waits for the answer and runs the retry.
 * _navigator remembers where the dialog or overlay was opened, so it can be closed there later.
 */
#include "ui/common/kit/async_value_binding.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

AsyncValueBinding::AsyncValueBinding(QWidget *owner, Policy policy) : QObject(owner), _owner(owner), _policy(policy)
{
    owner->installEventFilter(this);
}

AsyncValueBinding::~AsyncValueBinding()
{
    // Closed first, so no new value can arrive while the dialog and the overlay are being closed.
    _subscription.close();
    closeDialog();
    closeOverlay();
}

void AsyncValueBinding::unbind()
{
    _subscription.close();
    _pending.reset();
}

bool AsyncValueBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _owner && event->type() == QEvent::Show) {
        // A replaced page lingers until it is deleted; it must not react to its value meanwhile.
        if (!_watchingRoute) {
            _watchingRoute = Navigator::whenRouteRemoved(_owner, [this] { unbind(); });
        }
        // The route that shows the owner settles on this turn.
        QTimer::singleShot(0, this, [this] { reportPending(); });
    }
    return QObject::eventFilter(watched, event);
}

void AsyncValueBinding::enterLoading(bool hasPrevious)
{
    _loading = true;
    // A failure not told yet is superseded by this new attempt.
    _pending.reset();
    switch (_policy.loading) {
    case OnLoading::keepContent:
        // A reload leaves the earlier content up; only a load with nothing to show yet counts as
        // loading.
        setShown(hasPrevious ? Shown::content : Shown::loading);
        break;
    case OnLoading::spinner:
        setShown(Shown::loading);
        break;
    case OnLoading::busyOverlay:
        log.info(u"showGeneralDialogを表示"_s);
        // Closes an overlay left from an earlier load before its handle is overwritten, as it
        // could not be closed afterwards.
        closeOverlay();
        if (Navigator *navigator = _owner ? Navigator::of(_owner) : nullptr) {
            _navigator = navigator;
            _overlay = FullScreenProgressIndicator::show(*navigator);
        } else {
            log.error(u"no navigator for the busy overlay"_s);
        }
        break;
    }
}

void AsyncValueBinding::leaveLoading()
{
    // Does nothing unless enterLoading came before, so a value that arrives without a load closes
    // and logs nothing.
    if (!std::exchange(_loading, false)) {
        return;
    }
    if (_policy.loading == OnLoading::busyOverlay) {
        log.info(u"showGeneralDialogを閉じる"_s);
        closeOverlay();
    }
}

void AsyncValueBinding::showContent()
{
    _pending.reset();
    _text.clear();
    // An error dialog still open would offer a retry for data that has since arrived.
    closeDialog();
    setShown(Shown::content);
}

void AsyncValueBinding::fail(const ApiFailure &failure)
{
    // Under the busy overlay the owner's content was not replaced, so its shown state stays as it
    // was.
    if (_policy.loading != OnLoading::busyOverlay) {
        setShown(Shown::failure);
    }
    _text = _failureText ? _failureText(failure) : kDefaultFailureText.toString();
    if (_onFailure) {
        _onFailure(failure);
    }
    switch (_policy.failure) {
    case OnFailure::retryDialog:
        // While a dialog is open it stands for this failure too.
        if (!_dialog.isOpen()) {
            _pending = failure;
            reportPending();
        }
        break;
    case OnFailure::logOnly:
        log.info(u"読み込みに失敗: "_s + text_form::toString(failure.kind()));
        break;
    case OnFailure::inlineText:
    case OnFailure::handOver:
        break;
    }
}

void AsyncValueBinding::setShown(Shown shown)
{
    // Calls the handler even when the state is unchanged, so handlers have to bear repeats.
    _shown = shown;
    if (_onShown) {
        _onShown(shown);
    }
}

bool AsyncValueBinding::inOpenRoute() const
{
    if (!_owner || !_owner->isVisible()) {
        return false;
    }
    const Navigator *navigator = Navigator::of(_owner);
    return navigator && navigator->routeOf(_owner).isOpen();
}

void AsyncValueBinding::reportPending()
{
    // The dialog needs the navigator of a shown owner; until then the failure waits.
    if (!_pending || _dialog.isOpen() || !inOpenRoute()) {
        return;
    }
    // Takes the failure out before opening anything, so a later show event cannot report it a
    // second time.
    const ApiFailure failure = *std::exchange(_pending, std::nullopt);
    detach(report(_presentation ? _presentation(failure) : ErrorPresentation()));
}

QCoro::Task<> AsyncValueBinding::report(ErrorPresentation presentation)
{
    // The binding may be destroyed while the dialog is open, so members are touched after the wait
    // only if this pointer is still set.
    const QPointer<AsyncValueBinding> self(this);
    Navigator *navigator = Navigator::of(_owner);
    if (!navigator) {
        co_return;
    }
    QWidget *box = nullptr;
    if (presentation.list) {
        box = new ListErrorPage(presentation.list->message, presentation.list->texts);
    } else {
        box = new ErrorDialog(presentation.dialog);
    }
    _navigator = navigator;
    ++_dialogs;
    _dialog = navigator->open(box, RouteOptions::dialog().withDismissable(_policy.dismissable));
    // A copy of its own, as _dialog may refer to a newer dialog by the time the answer comes.
    const RouteHandle route = _dialog;
    const std::optional<ErrorDialogActionType> action = co_await Navigator::resultOf<ErrorDialogActionType>(route);
    // An empty answer does not equal retry, so a dialog closed without a choice starts no new
    // load.
    if (self && action == ErrorDialogActionType::retry && _retry) {
        _retry();
    }
}

void AsyncValueBinding::closeDialog()
{
    // A navigator being destroyed has closed its routes already, and is not to be touched: the route first.
    if (_dialog.isOpen() && _navigator) {
        _navigator->close(_dialog);
    }
}

void AsyncValueBinding::closeOverlay()
{
    if (_overlay.isOpen() && _navigator) {
        _navigator->close(_overlay);
    }
    _overlay = RouteHandle();
}

} // namespace hv
