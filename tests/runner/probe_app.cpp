// Reports what its entry sees, and the host window once it is shown, then closes the window.
#include <cstdio>

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <hovanta/app_entry.h>

namespace {

// Reports the first Show event of the watched widget and leaves the event to its normal handling.
class ShowProbe final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !_reported) {
            _reported = true;
            QWidget *window = static_cast<QWidget *>(watched)->window();
            const qreal ratio = window->devicePixelRatioF();
            const QRect frame = window->frameGeometry();
            std::printf("probe: title=%s\n", qUtf8Printable(window->windowTitle()));
            // Qt gives the frame in device-independent pixels, so it is multiplied back: a width
            // of 1920 at a ratio of 1.25 prints as 2400.
            std::printf("probe: frame=%d,%d,%d,%d\n", qRound(frame.x() * ratio), qRound(frame.y() * ratio),
                        qRound(frame.width() * ratio), qRound(frame.height() * ratio));
            std::fflush(stdout);
            // The close waits for the event loop, so the window is not closed in the middle of
            // being shown.
            QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }

private:
    bool _reported = false;
};

} // namespace

extern "C" HOVANTA_APP_EXPORT void hovanta_app_entry(const HovantaAppHost *host)
{
    std::printf("probe: argc=%d\n", host->argc);
    for (int i = 0; i < host->argc; ++i) {
        std::printf("probe: arg=%s\n", host->argv[i]);
    }
    std::fflush(stdout);
    auto *root = new QWidget;
    // Installed before the root is handed over, so no show is missed; as the root's child, the
    // probe is deleted with it.
    root->installEventFilter(new ShowProbe(root));
    host->setRootView(host->engine, root);
}
