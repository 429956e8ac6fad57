#include "win32_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Read by Qt's own PNG reader alone: an image read that may consult the image plugins loads every one of them
// first, which the window need not wait for.
QIcon programIcon()
{
    QImageReader reader(u":/hovanta/hovanta.png"_s, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

Win32Window::Win32Window()
{
    setWindowIcon(programIcon());
}

Win32Window::~Win32Window() = default;

bool Win32Window::CreateHostWindow(const QString &title, QPoint origin, QSize size)
{
    DestroyHostWindow();
    setWindowTitle(title);
    if (QScreen *screen = QGuiApplication::screenAt(origin)) {
        setScreen(screen);
    }
    if (winId() == 0 || windowHandle() == nullptr) {
        return false;
    }
    // Position and size name the outer frame, as the native call does; Qt scales them to the monitor.
    const QMargins frame = windowHandle()->frameMargins();
    move(origin);
    resize(size.width() - frame.left() - frame.right(), size.height() - frame.top() - frame.bottom());
    ApplyAppThemeToTitleBar(static_cast<std::uintptr_t>(winId()));
    _created = true;
    return OnHostCreated();
}

void Win32Window::DestroyHostWindow()
{
    if (!_created) {
        return;
    }
    _created = false;
    OnHostDestroyed();
}

void Win32Window::ShowHostWindow()
{
    showNormal();
}

void Win32Window::AttachContentView(QWidget *content)
{
    _content = content;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    setFocusProxy(content);
    content->setFocus();
}

QRect Win32Window::ClientArea() const
{
    return rect();
}

void Win32Window::SetExitOnClose(bool exitOnClose)
{
    _exitOnClose = exitOnClose;
}

std::optional<std::intptr_t> Win32Window::HandleWindowMessage(const NativeWindowMessage &message)
{
    if (ClassifyWindowMessage(message.message) == WindowMessageKind::ColorizationChanged) {
        ApplyAppThemeToTitleBar(static_cast<std::uintptr_t>(winId()));
    }
    return std::nullopt;
}

bool Win32Window::OnHostCreated()
{
    return true;
}

void Win32Window::OnHostDestroyed() {}

void Win32Window::closeEvent(QCloseEvent *event)
{
    // A close stands in for the native destroy: the host is released and, when asked, the loop ends.
    QWidget::closeEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    DestroyHostWindow();
    if (_exitOnClose) {
        QCoreApplication::quit();
    }
}

bool Win32Window::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    NativeWindowMessage decoded;
    if (!DecodeNativeWindowMessage(std::string_view(eventType.constData(), eventType.size()), message, decoded)) {
        return false;
    }
    if (const std::optional<std::intptr_t> handled = HandleWindowMessage(decoded)) {
        *result = *handled;
        return true;
    }
    return false;
}
