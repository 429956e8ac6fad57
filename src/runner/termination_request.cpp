/*
 * Brings a termination request into the Qt event loop: the notifier calls quit as an ordinary
 * event, where widgets may be used, instead of inside a signal handler.
 */
#include "termination_request.h"

#include <optional>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform.h"

void QuitOnTerminationRequest(std::function<void()> quit)
{
    const std::optional<int> requests = CatchTerminationRequests();
    // Without a descriptor quit is dropped and never called.
    if (!requests) {
        return;
    }
    // The application object owns the notifier, so it must exist before this call.
    auto *notifier = new QSocketNotifier(*requests, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, quit = std::move(quit)] {
        // One request ends the program; the ones after it change nothing.
        notifier->setEnabled(false);
        quit();
    });
}
