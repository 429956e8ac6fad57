#pragma once

#include <chrono>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QWidget;

namespace hv {

class ProviderContainer;

// How long a close waits for the work asked before it, at most: the network refuses new work once the end has
// begun, so a save still on its way would be lost. Well under the requests' own limits, since the user waits.
inline constexpr std::chrono::milliseconds kCloseWaitLimit{10000};

// Watches a window's closes. A close while work the end waits for runs (workBeforeEndProvider) is held: the window's
// navigator shows "保存しています…" until that work has ended or kCloseWaitLimit has passed on the container's
// clock, and the window then closes for good. A close with nothing pending goes through at once; one asked again
// while the wait runs is held with it.
class WindowCloseWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowCloseWait)

public:
    explicit WindowCloseWait(ProviderContainer &container, QObject *parent = nullptr);
    ~WindowCloseWait() override;

    // Watches this window in place of the one watched before.
    void watch(QWidget *window);

signals:
    // A close of the watched window goes through.
    void closing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Stage { open, waiting, done };

    [[nodiscard]] bool holdsClose();
    QCoro::Task<> closeWhenDone(QPointer<QWidget> window);

    ProviderContainer &_container;
    QPointer<QWidget> _window;
    Stage _stage = Stage::open;
};

} // namespace hv
