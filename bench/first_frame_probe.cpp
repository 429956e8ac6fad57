// Preloaded into a Qt program: prints the monotonic time at which the first frame of a visible top-level window
// is painted in full, then ends the program with 0. The programs measured carry no switch for this.
#include <cstdio>
#include <ctime>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

class FirstFrameFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_done) {
            return false;
        }
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            notePaint(static_cast<QWidget *>(watched)->window());
            return false;
        }
        // A window paints its whole frame (the window, then every widget in it) while it handles the exposure or
        // update that asked for it. The filter hands that event to the window itself, so that the time is taken
        // once the frame is complete, whatever the event loop has queued after it.
        const bool framing = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (!framing || !watched->isWindowType() || _delivering) {
            return false;
        }
        _delivering = true;
        static_cast<QObject *>(watched)->event(event);
        _delivering = false;
        if (_painted) {
            frameDone();
        }
        return true;
    }

private:
    // Any widget of a shown top-level window: an opaque page covering the window is painted in its place, while an
    // off-screen render of a hidden window does not count.
    void notePaint(const QWidget *window)
    {
        if (!window->isVisible() || _painted) {
            return;
        }
        _painted = true;
        // A start-up that failed shows its error in a message box instead of the first screen: no figure.
        if (window->inherits("QMessageBox")) {
            _done = true;
            std::fprintf(stderr, "first-frame: a message box came first: %s\n",
                         qUtf8Printable(window->property("text").toString()));
            QCoreApplication::exit(1);
            return;
        }
        // Painted outside such an event (a direct repaint): the frame is complete once the call returns.
        if (!_delivering) {
            QMetaObject::invokeMethod(this, &FirstFrameFilter::frameDone, Qt::QueuedConnection);
        }
    }

    void frameDone()
    {
        if (std::exchange(_done, true)) {
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool _delivering = false;
    bool _painted = false;
    bool _done = false;
};

void installFirstFrameFilter()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrameFilter)
