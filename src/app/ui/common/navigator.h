#pragma once

#include <any>
#include <functional>
#include <optional>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "state/route_stack.h"

namespace hv {

class RouteLayer;

// The in-window navigator: shows the routes of a RouteStack as layers over each other, one navigator per
// window. Pages fill it; dialogs take their size hint and sit at their alignment over their barrier, and once shown
// keep their top as their content changes size (until the window does).
// Keyboard and focus stay in the topmost modal route and the routes above it; the routes below keep their
// look (nothing is disabled). Esc that no widget of a route takes, and a click on a route's barrier, close a
// dismissable dialog; a page stays, and so does the last route. A route's widget is deleted only after its awaiters
// got their value.
//
//   Navigator *nav = Navigator::of(this);
//   const auto options = RouteOptions::dialog().withDismissable(false);
//   const auto choice = co_await nav->push<DialogActionType>(new LogoutDialog, options);
//   if (!self) co_return;                     // the caller may be gone by now
//   const RouteHandle overlay = FullScreenProgressIndicator::show(*nav);
//   nav->close(overlay);                      // exactly that route, wherever it lies
//   nav->close(this, DialogActionType::cancel); // inside a route: closes the route holding `this`
class Navigator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)

public:
    explicit Navigator(QWidget *parent = nullptr);
    // Completes every open route with no value.
    ~Navigator() override;

    // The navigator that holds `widget`, or else the one in its window; nullptr when there is none.
    static Navigator *of(const QWidget *widget);

    // Shows `route` (taking ownership) on top and returns its handle without waiting.
    RouteHandle open(QWidget *route, RouteOptions options = {});

    // Shows `route` on top and yields what it closes with (nothing when closed without a value of type T).
    template <class T>
    QCoro::Task<std::optional<T>> push(QWidget *route, RouteOptions options = {})
    {
        return resultOf<T>(open(route, std::move(options)));
    }
    // As push, after which the previous top route closes with `previousResult`.
    template <class T>
    QCoro::Task<std::optional<T>> replace(QWidget *route, RouteOptions options = {}, std::any previousResult = {})
    {
        _incoming = route;
        return resultOf<T>(_stack.replace(std::move(options), std::move(previousResult)));
    }
    // As push, after which every other route closes with no value.
    template <class T>
    QCoro::Task<std::optional<T>> replaceAll(QWidget *route, RouteOptions options = {})
    {
        return resultOf<T>(openReplacingAll(route, std::move(options)));
    }
    // As open, after which every other route closes with no value: for a screen whose result nobody awaits,
    // so that no wait is left suspended on it.
    RouteHandle openReplacingAll(QWidget *route, RouteOptions options = {});

    // Closes the top route. False when there is none.
    bool pop(std::any result = {});
    // Closes that route wherever it lies. False when it is closed already.
    bool close(const RouteHandle &route, std::any result = {});
    // Closes the route that holds `insideRoute`. False when it is in none.
    bool close(const QWidget *insideRoute, std::any result = {});

    // The route that holds `widget`; a null handle when it is in none of this navigator's routes.
    RouteHandle routeOf(const QWidget *widget) const;
    // Runs `action` once the route holding `insideRoute` is removed (a replaced or closed screen lingers until
    // it is deleted and must not react to anything after that). False while the widget is in no route yet:
    // call it again once shown.
    static bool whenRouteRemoved(QWidget *insideRoute, std::function<void()> action);
    // The widget shown for an open route, or nullptr.
    QWidget *widgetOf(const RouteHandle &route) const;
    const RouteStack &stack() const { return _stack; }

    // Awaits a route's result as a value of type T.
    template <class T>
    static QCoro::Task<std::optional<T>> resultOf(RouteHandle route)
    {
        const std::any value = co_await route.result();
        if (!value.has_value()) {
            co_return std::nullopt;
        }
        if (const T *typed = std::any_cast<T>(&value)) {
            co_return *typed;
        }
        reportWrongResultType(value);
        co_return std::nullopt;
    }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRoute(const RouteHandle &route);
    void hideRoute(const RouteHandle &route);
    // Esc or a click on the barrier of a dismissable route.
    void dismiss(const RouteHandle &route);
    void keepFocus(QWidget *now);
    // Cuts the layer's connections to this navigator once its route has closed.
    void forget(RouteLayer *layer);
    RouteLayer *layerOf(const RouteHandle &route) const;
    RouteLayer *layerHolding(const QWidget *widget) const;
    // Index of the topmost modal layer, or -1.
    qsizetype modalFloor() const;
    static void reportWrongResultType(const std::any &value);

    RouteStack _stack;
    QList<RouteLayer *> _layers;
    QPointer<QWidget> _incoming;
    QMetaObject::Connection _focusWatch;
};

} // namespace hv
