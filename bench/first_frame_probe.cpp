// Preloaded into a Qt program: prints the monotonic time at which the first frame of a visible top-level window
// is painted in full, then ends the program with 0. The programs measured carry no switch for this.
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

class FirstPaintFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_done || event->type() != QEvent::Paint || !watched->isWidgetType()) {
            return false;
        }
        // Any widget of a shown top-level window: an opaque page covering the window is painted in its place,
        // while an off-screen render of a hidden window does not count.
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        if (!window->isVisible()) {
            return false;
        }
        _done = true;
        // A start-up that failed shows its error in a message box instead of the first screen: no figure.
        if (window->inherits("QMessageBox")) {
            std::fprintf(stderr, "first-frame: a message box came first: %s\n",
                         qUtf8Printable(window->property("text").toString()));
            QCoreApplication::exit(1);
            return false;
        }
        // The window is painted before its children (the text, the page), all in one pass: a call queued now
        // runs once the whole frame is drawn.
        QMetaObject::invokeMethod(this, &FirstPaintFilter::frameDone, Qt::QueuedConnection);
        return false;
    }

private:
    static void frameDone()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool _done = false;
};

void installFirstPaintFilter()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintFilter)
