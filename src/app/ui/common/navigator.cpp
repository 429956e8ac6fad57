/*
 * Keeps one RouteLayer for each open route, oldest first in _layers, and lets the RouteStack
 * decide what is open. Opening leaves the widget in _incoming and pushes onto the stack, whose
 * pushed signal leads to showRoute. Closing by a call, by Esc, by a barrier click or by the loss
 * of the widget goes through the stack too, and its removed signal leads to hideRoute. A watch on
 * the application's focus sends it back up when it lands below the topmost modal layer.
 */
#include "ui/common/navigator.h"

#include <typeinfo>

#include <QApplication>

#include "common/util/log.h"
#include "ui/common/route_layer.h"

using namespace Qt::StringLiterals;

namespace hv {

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"navigator"_s);
    connect(&_stack, &RouteStack::pushed, this, &Navigator::showRoute);
    connect(&_stack, &RouteStack::removed, this, &Navigator::hideRoute);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocus(now); });
}

Navigator::~Navigator()
{
    // Deleting the layers below moves the focus and destroys the route widgets while this object is half
    // gone; none of that may call back. The stack then completes the open routes before the layers go.
    disconnect(_focusWatch);
    for (RouteLayer *layer : std::as_const(_layers)) {
        forget(layer);
    }
}

void Navigator::forget(RouteLayer *layer)
{
    disconnect(layer, nullptr, this, nullptr);
    if (QWidget *content = layer->content()) {
        disconnect(content, nullptr, this, nullptr);
    }
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w))) {
            return navigator;
        }
    }
    return widget ? widget->window()->findChild<Navigator *>() : nullptr;
}

RouteHandle Navigator::open(QWidget *route, RouteOptions options)
{
    // The stack carries options but no widget, so the widget waits here for showRoute and has to
    // be set before the push.
    _incoming = route;
    return _stack.push(std::move(options));
}

RouteHandle Navigator::openReplacingAll(QWidget *route, RouteOptions options)
{
    _incoming = route;
    return _stack.replaceAll(std::move(options));
}

bool Navigator::pop(std::any result)
{
    return _stack.pop(std::move(result));
}

bool Navigator::close(const RouteHandle &route, std::any result)
{
    return _stack.remove(route, std::move(result));
}

bool Navigator::close(const QWidget *insideRoute, std::any result)
{
    const RouteHandle route = routeOf(insideRoute);
    return !route.isNull() && close(route, std::move(result));
}

RouteHandle Navigator::routeOf(const QWidget *widget) const
{
    const RouteLayer *layer = layerHolding(widget);
    return layer ? layer->route() : RouteHandle();
}

bool Navigator::whenRouteRemoved(QWidget *insideRoute, std::function<void()> action)
{
    const Navigator *navigator = of(insideRoute);
    const RouteHandle route = navigator ? navigator->routeOf(insideRoute) : RouteHandle();
    if (route.isNull()) {
        return false;
    }
    // The signal reports each removed route, hence the comparison. With insideRoute as the
    // context, the connection ends when that widget is deleted, so the action cannot run after it.
    connect(&navigator->stack(), &RouteStack::removed, insideRoute,
            [route, action = std::move(action)](const RouteHandle &removed) {
                if (removed == route) {
                    action();
                }
            });
    return true;
}

QWidget *Navigator::widgetOf(const RouteHandle &route) const
{
    const RouteLayer *layer = layerOf(route);
    return layer ? layer->content() : nullptr;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (RouteLayer *layer : std::as_const(_layers)) {
        layer->setGeometry(rect());
    }
}

void Navigator::showRoute(const RouteHandle &route)
{
    QWidget *content = _incoming.data();
    _incoming.clear();
    Q_ASSERT_X(content, "Navigator", "routes are opened through the navigator");
    // Where asserts are compiled out, an empty widget is used so that the layer still has content
    // to hold and connect to.
    if (!content) {
        content = new QWidget;
    }
    auto *layer = new RouteLayer(route, content, this);
    _layers.append(layer);
    // The lambdas hold the route's handle, not the layer, so a late call finds the route closed
    // and close() returns false.
    connect(layer, &RouteLayer::dismissRequested, this, [this, route] { dismiss(route); });
    // A route whose widget is deleted by someone else closes with no value.
    connect(content, &QObject::destroyed, this, [this, route] { close(route); });
    layer->show();
    layer->raise();
    layer->takeFocus();
}

void Navigator::dismiss(const RouteHandle &route)
{
    // The navigator never empties itself on a key or a click: the window would be left with nothing to use.
    if (_stack.routes().size() > 1) {
        close(route);
    }
}

void Navigator::hideRoute(const RouteHandle &route)
{
    RouteLayer *layer = layerOf(route);
    if (!layer) {
        return;
    }
    // Asked first, because hiding the layer would already move the focus.
    const bool hadFocus = layer->isAncestorOf(QApplication::focusWidget()) || layer->hasFocus();
    // Taken off the list before the focus moves, so that the closing route no longer counts in
    // modalFloor() and the last layer is the one to receive the focus.
    _layers.removeOne(layer);
    forget(layer);
    if (hadFocus && !_layers.isEmpty()) {
        _layers.constLast()->takeFocus();
    }
    layer->hide();
    // Later: the route is often closed from a handler of one of its own widgets.
    layer->deleteLater();
}

void Navigator::keepFocus(QWidget *now)
{
    // No focus at all, or focus in a part of the window outside this navigator, is left alone.
    if (!now || (now != this && !isAncestorOf(now))) {
        return;
    }
    const qsizetype floor = modalFloor();
    if (floor < 0) {
        return;
    }
    RouteLayer *owner = layerHolding(now);
    // With layers 0, 1 and 2, of which 1 is the topmost modal one, the floor is 1: focus in 1 or 2
    // stays, while focus in 0 or on the navigator itself goes to layer 2. That layer is never
    // below the floor, so the focus change this causes is accepted here.
    if (owner && _layers.indexOf(owner) >= floor) {
        return;
    }
    _layers.constLast()->takeFocus();
}

RouteLayer *Navigator::layerOf(const RouteHandle &route) const
{
    for (RouteLayer *layer : _layers) {
        if (layer->route() == route) {
            return layer;
        }
    }
    return nullptr;
}

RouteLayer *Navigator::layerHolding(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            auto *layer = qobject_cast<RouteLayer *>(const_cast<QWidget *>(w));
            // A closed layer remains a child until it is deleted but has left _layers, so its
            // widgets already count as being in no route.
            return _layers.contains(layer) ? layer : nullptr;
        }
    }
    return nullptr;
}

qsizetype Navigator::modalFloor() const
{
    for (qsizetype i = _layers.size() - 1; i >= 0; --i) {
        if (_layers.at(i)->route().options().isModal()) {
            return i;
        }
    }
    return -1;
}

void Navigator::reportWrongResultType(const std::any &value)
{
    // The type's name is the compiler's own spelling and may be mangled.
    log.error(u"a route closed with a value of another type (%1)"_s.arg(QString::fromLatin1(value.type().name())));
}

} // namespace hv
