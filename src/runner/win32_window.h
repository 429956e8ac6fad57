#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "platform.h"

// The host window: a plain top-level window whose only child is the engine's view. Qt owns the window class,
// the procedure and the message loop; size, activation and DPI changes are Qt's own.
class Win32Window : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Win32Window)

public:
    Win32Window();
    ~Win32Window() override;

    // Creates the native window hidden, with its outer frame at origin and of size (96-DPI units).
    bool CreateHostWindow(const QString &title, QPoint origin, QSize size);
    void DestroyHostWindow();
    void ShowHostWindow();
    void AttachContentView(QWidget *content);
    QRect ClientArea() const;
    void SetExitOnClose(bool exitOnClose);

protected:
    // Gives a result when the message is handled, nothing to let Qt go on with it.
    virtual std::optional<std::intptr_t> HandleWindowMessage(const NativeWindowMessage &message);
    virtual bool OnHostCreated();
    virtual void OnHostDestroyed();

    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> _content;
    bool _created = false;
    bool _exitOnClose = false;
};
