#include "ui/common/kit/request_overlay.h"

#include <QTimer>

#include "common/util/log.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

void whileShown(QWidget *widget, std::function<void()> fn)
{
    QTimer::singleShot(0, widget, [widget, fn = std::move(fn)] {
        const Navigator *navigator = Navigator::of(widget);
        if (navigator && navigator->routeOf(widget).isOpen()) {
            fn();
        }
    });
}

RequestOverlay::RequestOverlay(QWidget *dialog) : QObject(dialog), _dialog(dialog) {}

RequestOverlay::~RequestOverlay()
{
    _subscription.close();
    closeOverlay();
}

void RequestOverlay::showOverlay()
{
    log.info(u"showGeneralDialogを表示"_s);
    closeOverlay();
    Navigator *navigator = _dialog ? Navigator::of(_dialog) : nullptr;
    if (!navigator) {
        log.error(u"no navigator for the busy overlay"_s);
        return;
    }
    _navigator = navigator;
    _overlay = FullScreenProgressIndicator::show(*navigator);
}

void RequestOverlay::leaveLoading()
{
    log.info(u"showGeneralDialogを閉じる"_s);
    closeOverlay();
}

void RequestOverlay::closeOverlay()
{
    if (_navigator && !_overlay.isNull()) {
        _navigator->close(_overlay);
    }
    _overlay = RouteHandle();
}

} // namespace hv
