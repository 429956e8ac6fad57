/*
 * Holds back the closing of a window while work is pending, shows a notice meanwhile, and closes
 * the window itself once the work has ended or the time limit has passed. The stage runs from open
 * over waiting to done and decides whether a close event is refused.
 */
#include "ui/window_close_wait.h"

#include <memory>

#include <QEvent>
#include <QWidget>

#include "state/detach.h"
#include "state/provider_container.h"
#include "state/work_before_end.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

WindowCloseWait::WindowCloseWait(ProviderContainer &container, QObject *parent) : QObject(parent), _container(container)
{}

WindowCloseWait::~WindowCloseWait() = default;

void WindowCloseWait::watch(QWidget *window)
{
    if (_window) {
        _window->removeEventFilter(this);
    }
    _window = window;
    window->installEventFilter(this);
}

bool WindowCloseWait::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window || event->type() != QEvent::Close) {
        return QObject::eventFilter(watched, event);
    }
    if (holdsClose()) {
        // Refused, the window stays: QWidget::close() answers false, and the runner neither closes nor quits.
        event->ignore();
        return true;
    }
    emit closing();
    return false;
}

bool WindowCloseWait::holdsClose()
{
    // Asking exists() first avoids creating the provider just to learn that nothing is pending.
    if (_stage == Stage::open && _container.exists(workBeforeEndProvider) &&
        _container.read(workBeforeEndProvider)->pending()) {
        // Set before the wait starts, so further close attempts are refused without starting a
        // second one.
        _stage = Stage::waiting;
        detach(closeWhenDone(_window));
    }
    return _stage == Stage::waiting;
}

QCoro::Task<> WindowCloseWait::closeWhenDone(QPointer<QWidget> window)
{
    const QPointer<WindowCloseWait> self(this);
    Navigator *navigator = Navigator::of(window);
    const RouteHandle notice =
        navigator ? FullScreenProgressIndicator::show(*navigator, u"保存しています…"_s) : RouteHandle();
    const QPointer<Navigator> shownIn(navigator);
    // Held in the frame so the object outlasts the wait.
    const std::shared_ptr<WorkBeforeEnd> work = _container.read(workBeforeEndProvider);
    QCoro::Task<bool> waiting = work->finished(kCloseWaitLimit);
    (void)co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    // Must precede close(), whose event passes through eventFilter() again and would otherwise be
    // refused.
    _stage = Stage::done;
    if (shownIn) {
        shownIn->close(notice);
    }
    if (window) {
        window->close();
    }
}

} // namespace hv
