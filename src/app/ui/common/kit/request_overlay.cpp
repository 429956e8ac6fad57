/*
 * Defers a dialog's follow-up work to the event loop, and sets up the binding that shows its
 * running request.
 */
#include "ui/common/kit/request_overlay.h"

#include <QTimer>

#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

void whileShown(QWidget *widget, std::function<void()> fn)
{
    // With the widget as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, widget, [widget, fn = std::move(fn)] {
        const Navigator *navigator = Navigator::of(widget);
        if (navigator && navigator->routeOf(widget).isOpen()) {
            fn();
        }
    });
}

RequestOverlay::RequestOverlay(QWidget *dialog)
    : QObject(dialog),
      _binding(new AsyncValueBinding(dialog, {OnLoading::busyOverlay, OnFailure::handOver, FollowFrom::nextChange}))
{}

RequestOverlay::~RequestOverlay() = default;

} // namespace hv
