/*
 * Turns mouse, key and focus events into the splash and shade that paintInk draws. A left press
 * records the origin and starts the spread animation, whose ticks grow the radius; the release
 * starts the fade, whose ticks lower the opacity to zero. The animations only write fields and ask
 * for a repaint, so a subclass's paintEvent has to call paintInk for the ink to be seen.
 */
#include "ui/common/kit/ink_button.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace hv {

namespace {

constexpr int kSpreadMs = 300;
constexpr int kFadeMs = 200;
constexpr int kInkButtonIconGap = 8;

} // namespace

InkButton::InkButton(QWidget *parent)
    : QAbstractButton(parent), _spread(new QVariantAnimation(this)), _fade(new QVariantAnimation(this))
{
    // Makes Qt repaint the button when the pointer enters or leaves, which paintInk needs, as it
    // reads underMouse() only while painting.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _spread->setDuration(kSpreadMs);
    _spread->setStartValue(0.0);
    _spread->setEndValue(1.0);
    _spread->setEasingCurve(QEasingCurve::OutCubic);
    connect(_spread, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const QRectF box = rect();
        // Reaching the farthest corner lets the full circle cover the box from any origin. A 120
        // by 56 button pressed at its top left corner needs the whole diagonal, about 132.
        const qreal farthest = std::max(
            {QLineF(_splashOrigin, box.topLeft()).length(), QLineF(_splashOrigin, box.topRight()).length(),
             QLineF(_splashOrigin, box.bottomLeft()).length(), QLineF(_splashOrigin, box.bottomRight()).length()});
        _splashRadius = farthest * value.toReal();
        update();
    });
    _fade->setDuration(kFadeMs);
    _fade->setStartValue(kSplashOpacity);
    _fade->setEndValue(0.0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _splashOpacity = value.toReal();
        update();
    });
}

InkButton::~InkButton() = default;

void InkButton::paintContent(QPainter &painter, const QRect &area, const QColor &labelColour) const
{
    const QPixmap pixmap =
        icon().isNull() ? QPixmap()
                        : icon().pixmap(iconSize(), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    paintLabel(painter, area, font(), text(), pixmap, iconSize(), labelColour);
}

void InkButton::paintLabel(QPainter &painter, const QRect &area, const QFont &font, const QString &text,
                           const QPixmap &icon, QSize iconSize, const QColor &labelColour)
{
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const bool hasIcon = !icon.isNull();
    const int iconWidth = hasIcon ? iconSize.width() : 0;
    const int gap = hasIcon && !text.isEmpty() ? kInkButtonIconGap : 0;
    // Icon, gap and text are centred as one block: in an area 120 wide, a 24 icon, the 8 gap and a
    // 40 text make 72, so the icon starts at 24 and the text at 56.
    int x = area.left() + (area.width() - (iconWidth + gap + textWidth)) / 2;
    if (hasIcon) {
        painter.drawPixmap(x, area.top() + (area.height() - iconSize.height()) / 2, icon);
        x += iconWidth + gap;
    }
    painter.setFont(font);
    painter.setPen(labelColour);
    painter.drawText(QRect(x, area.top(), textWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void InkButton::paintInk(QPainter &painter, const QPainterPath &shape, const QColor &ink) const
{
    if (!isEnabled()) {
        return;
    }
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(Qt::NoPen);
    // The two shades do not add up: keyboard focus wins over hover.
    const qreal shade = _keyboardFocus && hasFocus() ? kFocusOpacity : (underMouse() ? kHoverOpacity : 0);
    if (shade > 0) {
        QColor colour = ink;
        colour.setAlphaF(static_cast<float>(shade));
        painter.fillPath(shape, colour);
    }
    if (_splashOpacity > 0 && _splashRadius > 0) {
        QColor colour = ink;
        colour.setAlphaF(static_cast<float>(_splashOpacity));
        painter.setBrush(colour);
        painter.drawEllipse(_splashOrigin, _splashRadius, _splashRadius);
    }
    painter.restore();
}

void InkButton::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton) {
        // A fade still running from the last click would go on lowering the opacity of the new
        // splash.
        _fade->stop();
        _splashOrigin = event->position();
        _splashOpacity = kSplashOpacity;
        _spread->start();
    }
}

void InkButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Before the base class: a click handler may close the route that holds this button.
    if (_splashOpacity > 0) {
        _fade->start();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void InkButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the base class's (press, then click on release); Enter and Return click at once, as a push
    // button does. A held key clicks once.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out. With Shift, Ctrl or
    // Alt held, the key goes to the base class instead.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void InkButton::focusInEvent(QFocusEvent *event)
{
    // Focus from a click, or focus coming back with the window, has another reason and so shows no
    // focus shade.
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void InkButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace hv
