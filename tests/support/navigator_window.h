#pragma once

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "ui/common/navigator.h"

namespace hv::test {

// A shown, active window (800 x 600 unless given) whose whole area is a Navigator. Input goes through the
// window as a user's would, so it reaches the focus widget and the widget under the pointer.
class NavigatorWindow final
{
public:
    explicit NavigatorWindow(QSize size = QSize(800, 600)) : _navigator(new Navigator)
    {
        auto *layout = new QVBoxLayout(&_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_navigator);
        _window.resize(size);
        _window.show();
        _active = QTest::qWaitForWindowActive(&_window);
    }
    Q_DISABLE_COPY_MOVE(NavigatorWindow)

    bool isActive() const { return _active; }
    Navigator &navigator() { return *_navigator; }
    QWindow *handle() { return _window.windowHandle(); }

    // The widget of the top route, or nullptr.
    QWidget *top() const { return _navigator->widgetOf(_navigator->stack().top()); }
    // How many open routes show a T.
    template <class T>
    int routesShowing() const
    {
        int count = 0;
        for (const RouteHandle &route : _navigator->stack().routes()) {
            count += qobject_cast<T *>(_navigator->widgetOf(route)) ? 1 : 0;
        }
        return count;
    }

    void press(Qt::Key key) { QTest::keyClick(handle(), key); }
    void click(QPoint at) { QTest::mouseClick(handle(), Qt::LeftButton, {}, _navigator->mapTo(&_window, at)); }
    void click(const QWidget *widget) { click(widget->mapTo(_navigator, widget->rect().center())); }

private:
    QWidget _window;
    Navigator *_navigator;
    bool _active = false;
};

} // namespace hv::test
