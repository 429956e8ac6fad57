/*
 * Switches between a spinner, an empty page and the caller's content as values reach apply() in
 * the header, and reports failures in a dialog. A failure goes from showError() into
 * _pendingError, waits there until reportPendingError() finds the view visible under a Navigator,
 * and is then told by the report() coroutine. _reported holds back further dialogs, and
 * _errorRoute lets a later value or the destructor close the open one.
 */
#include "ui/common/kit/async_value_view.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

AsyncValueView::AsyncValueView(QWidget *content, QWidget *parent)
    : QWidget(parent), _pages(new QStackedLayout(this)), _loading(new QWidget), _error(new QWidget), _content(content)
{
    _loading->setObjectName(u"asyncLoading"_s);
    auto *centre = new QVBoxLayout(_loading);
    centre->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    // Nothing of its own: the dialog tells what failed, and the page around offers the way back.
    _error->setObjectName(u"asyncError"_s);
    // The layout is installed on this view, so adding the pages reparents them; that is how
    // _content comes to be owned here.
    _pages->addWidget(_loading);
    _pages->addWidget(_error);
    _pages->addWidget(_content);
    _pages->setCurrentWidget(_loading);
}

AsyncValueView::~AsyncValueView()
{
    _subscription.close();
    // A navigator being destroyed has closed its routes already.
    if (_navigator && _errorRoute.isOpen()) {
        _navigator->close(_errorRoute);
    }
}

void AsyncValueView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportPendingError();
}

void AsyncValueView::showLoading()
{
    // A failure not reported yet is superseded by this new attempt.
    _pendingError = nullptr;
    // _reported stays as it is: when a reload started elsewhere fails after a reported failure,
    // showError() opens no second dialog.
    setShown(Shown::loading);
}

void AsyncValueView::showContent()
{
    _pendingError = nullptr;
    _reported = false;
    if (_navigator && _errorRoute.isOpen()) {
        _navigator->close(_errorRoute);
    }
    setShown(Shown::content);
}

void AsyncValueView::showError(const std::exception_ptr &error)
{
    setShown(Shown::error);
    if (!_reported) {
        _pendingError = error;
        reportPendingError();
    }
}

void AsyncValueView::setShown(Shown shown)
{
    _shown = shown;
    switch (shown) {
    case Shown::loading:
        _pages->setCurrentWidget(_loading);
        break;
    case Shown::error:
        _pages->setCurrentWidget(_error);
        break;
    case Shown::content:
        _pages->setCurrentWidget(_content);
        break;
    }
}

void AsyncValueView::reportPendingError()
{
    // The dialog needs the navigator of a shown view; until then the failure waits.
    if (!_pendingError || !isVisible() || !Navigator::of(this)) {
        return;
    }
    // The slot is emptied and _reported set before report() starts, so a show event during the
    // opening finds nothing left to report.
    const std::exception_ptr error = std::exchange(_pendingError, nullptr);
    _reported = true;
    detach(report(_policy ? _policy(error) : ErrorPresentation()));
}

QCoro::Task<> AsyncValueView::report(ErrorPresentation presentation)
{
    const QPointer<AsyncValueView> self(this);
    Navigator *navigator = Navigator::of(this);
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
    _errorRoute = navigator->open(box, RouteOptions::dialog().withDismissable(presentation.dismissable));
    // A local copy, because _errorRoute can be replaced, or destroyed with the view, while this
    // coroutine waits.
    const RouteHandle route = _errorRoute;
    const std::optional<ErrorDialogActionType> action = co_await Navigator::resultOf<ErrorDialogActionType>(route);
    if (!self) {
        co_return;
    }
    if (action == ErrorDialogActionType::retry && _retry) {
        // Cleared before _retry(), since a failure delivered during that call would otherwise
        // count as already reported.
        _reported = false;
        _retry();
    }
}

} // namespace hv
