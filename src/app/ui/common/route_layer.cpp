#include "ui/common/route_layer.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/common/app_style.h"

namespace hv {

RouteLayer::RouteLayer(RouteHandle route, QWidget *content, QWidget *navigator)
    : QWidget(navigator), _route(std::move(route)), _content(content)
{
    const RouteOptions &options = _route.options();
    if (options.barrier.kind == RouteBarrier::Kind::colour && options.fadeIn.count() > 0) {
        _barrierOpacity = 0;
        _fade = new QVariantAnimation(this);
        _fade->setStartValue(0.0);
        _fade->setEndValue(1.0);
        _fade->setDuration(static_cast<int>(options.fadeIn.count()));
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _barrierOpacity = value.toReal();
            update();
        });
        _fade->start();
    }
    if (QWidget *chosen = content->focusWidget()) {
        _chosenFocus = chosen;
    }
    content->setParent(this);
    content->installEventFilter(this);
    setGeometry(navigator->rect());
    placeContent();
    content->show();
}

RouteLayer::~RouteLayer() = default;

void RouteLayer::takeFocus()
{
    // The route's own choice: the widget that had the focus last, or the one its widget focused while it
    // was being built. Otherwise the layer holds the focus and the first Tab moves into the route.
    for (QWidget *preferred : {focusWidget(), _chosenFocus.data()}) {
        if (preferred && preferred != this && isAncestorOf(preferred) && preferred->isEnabled() &&
            preferred->isVisibleTo(this)) {
            preferred->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

bool RouteLayer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // Whatever the route's widgets leave unhandled stops here instead of reaching the navigator's parents.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool RouteLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _content && event->type() == QEvent::Paint) {
        _contentShown = true;
    }
    if (watched == _content && event->type() == QEvent::LayoutRequest) {
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void RouteLayer::paintEvent(QPaintEvent *)
{
    const RouteBarrier &barrier = _route.options().barrier;
    if (_route.options().kind == RouteKind::page || barrier.kind != RouteBarrier::Kind::colour) {
        return;
    }
    QColor colour = barrier.colour.isValid() ? barrier.colour : AppStyle::kDialogBarrier;
    colour.setAlphaF(static_cast<float>(colour.alphaF() * _barrierOpacity));
    QPainter(this).fillRect(rect(), colour);
}

void RouteLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void RouteLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const bool onBarrier = !_content || !_content->geometry().contains(event->position().toPoint());
    if (onBarrier && _route.options().isDismissable()) {
        emit dismissRequested();
    }
}

void RouteLayer::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Whatever a focused widget of the route leaves unhandled ends here: a closed dropdown or a text box passes
    // Esc on to its parents, so only the route's own options decide.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _route.options().isDismissable()) {
        emit dismissRequested();
    }
}

bool RouteLayer::focusNextPrevChild(bool next)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || (start != this && !isAncestorOf(start))) {
        start = this;
    }
    QWidget *widget = start;
    while (true) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == start) {
            return true; // nothing else in this route takes the focus: it stays where it is
        }
        if (canTakeTabFocus(widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void RouteLayer::placeContent()
{
    if (!_content) {
        return;
    }
    const RouteOptions &options = _route.options();
    if (options.kind == RouteKind::page) {
        _content->setGeometry(rect());
        clearMask();
        return;
    }
    const QRect area = rect().marginsRemoved(AppStyle::kDialogInsets);
    QSize size = _content->sizeHint()
                     .expandedTo(_content->minimumSizeHint())
                     .expandedTo(_content->minimumSize())
                     .boundedTo(_content->maximumSize())
                     .boundedTo(area.size())
                     .expandedTo(QSize(0, 0));
    if (_content->hasHeightForWidth()) {
        size.setHeight(std::clamp(_content->heightForWidth(size.width()), 0, std::max(area.height(), 0)));
    }
    const int x = area.left() + qRound((area.width() - size.width()) * (options.alignment.x() + 1) / 2);
    int y = area.top() + qRound((area.height() - size.height()) * (options.alignment.y() + 1) / 2);
    // A dialog the user sees keeps its top as its content grows or shrinks (a form's chips), so what lies under the
    // pointer stays put; it moves up only as far as the window's bottom asks. A new size of the window places it
    // anew.
    if (_contentShown && _placedIn == this->size() && options.alignment.y() < 1) {
        y = std::max(area.top(), std::min(_content->y(), area.bottom() + 1 - size.height()));
    }
    _placedIn = this->size();
    _content->setGeometry(QRect(QPoint(x, y), size));
    if (options.barrier.kind == RouteBarrier::Kind::none) {
        setMask(QRegion(_content->geometry()));
    } else {
        clearMask();
    }
}

bool RouteLayer::canTakeTabFocus(const QWidget *widget) const
{
    return widget != this && isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           widget->isVisibleTo(this) && widget->isEnabledTo(this) && !widget->focusProxy();
}

} // namespace hv
