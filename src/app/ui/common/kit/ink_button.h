#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointF>
#include <QSize>

class QPainter;
class QPainterPath;
class QVariantAnimation;

namespace hv {

// A button that answers a press with an ink splash spreading from the pressed point, and shades itself
// while hovered or focused. Space, Enter and Return press it while it has the focus. Subclasses paint their
// shape and call paintContent and paintInk.
class InkButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InkButton)

public:
    // The shade of a hovered button, and the splash's opacity where a press starts.
    static constexpr qreal kHoverOpacity = 0.08;
    static constexpr qreal kSplashOpacity = 0.24;
    // The shade of a button the keyboard has focused.
    static constexpr qreal kFocusOpacity = 0.12;

    ~InkButton() override;

    // The icon (if any, `iconSize` logical pixels) followed by the label, centred in `area`: what an ink
    // button shows, and what a list delegate paints for a button it draws itself.
    static void paintLabel(QPainter &painter, const QRect &area, const QFont &font, const QString &text,
                           const QPixmap &icon, QSize iconSize, const QColor &labelColour);

protected:
    explicit InkButton(QWidget *parent = nullptr);

    // The icon (if any) followed by the label, centred in `area`.
    void paintContent(QPainter &painter, const QRect &area, const QColor &labelColour) const;
    // Hover, keyboard-focus and splash shading in `ink`, clipped to `shape`.
    void paintInk(QPainter &painter, const QPainterPath &shape, const QColor &ink) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Focus is shown only when the keyboard moved it here, as a pointer user does not need the cue.
    bool _keyboardFocus = false;
    QPointF _splashOrigin;
    qreal _splashOpacity = 0;
    qreal _splashRadius = 0;
    QVariantAnimation *_spread;
    QVariantAnimation *_fade;
};

} // namespace hv
