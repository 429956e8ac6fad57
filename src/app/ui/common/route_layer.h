#pragma once

#include <QPointer>
#include <QWidget>

#include "state/route_stack.h"

class QVariantAnimation;

namespace hv {

// One route as the Navigator shows it: a layer over the whole navigator that paints the barrier, catches
// clicks outside the route's widget and keeps Tab inside the route. A route without a barrier is masked
// to its widget, so clicks beside it reach the routes below.
class RouteLayer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteLayer)

public:
    RouteLayer(RouteHandle route, QWidget *content, QWidget *navigator);
    ~RouteLayer() override;

    const RouteHandle &route() const { return _route; }
    QWidget *content() const { return _content; }
    // Gives the keyboard focus to the widget of this route that had it last, else to the one the route
    // focused while it was built, else to the layer itself (which then swallows the keys but Esc and Tab).
    void takeFocus();

signals:
    // Esc, or a click on the barrier, on a dismissable route.
    void dismissRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeContent();
    bool canTakeTabFocus(const QWidget *widget) const;

    RouteHandle _route;
    QPointer<QWidget> _content;
    // What the route's widget focused while it was built; moving it into the layer forgets that.
    QPointer<QWidget> _chosenFocus;
    QVariantAnimation *_fade = nullptr;
    qreal _barrierOpacity = 1;
    // The route's widget has been painted, and the layer's size it was last placed in.
    bool _contentShown = false;
    QSize _placedIn;
};

} // namespace hv
