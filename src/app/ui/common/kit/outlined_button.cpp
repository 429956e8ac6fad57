/*
 * Draws an outlined button in three layers: the frame, the label over it, and the ink shading
 * last, over the shape the frame painter returned. That frame painter is static, so the record
 * list's delegate draws its row buttons with it too.
 */
#include "ui/common/kit/outlined_button.h"

#include <QPainter>
#include <QPainterPath>

namespace hv {

OutlinedButton::OutlinedButton(const QString &label, const ButtonStyle &style, const TextStyle &labelStyle,
                               QWidget *parent)
    : InkButton(parent), _style(style)
{
    setText(label);
    setFixedSize(style.size);
    setFont(labelStyle.font());
}

OutlinedButton::~OutlinedButton() = default;

QPainterPath OutlinedButton::paintFrame(QPainter &painter, const QRect &area, const ButtonStyle &style, bool enabled)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn on the half-pixel line so that it stays one pixel wide.
    const QRectF box = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    // An area of 100 by 40 gives a box from 0.5 to 99.5 and 0.5 to 39.5, so the pen covers the
    // outermost pixels.
    QPainterPath shape;
    shape.addRoundedRect(box, style.radius, style.radius);
    painter.fillPath(shape, style.fill);
    painter.setPen(QPen(enabled ? style.border : AppStyle::kThemeDisabled, 1));
    painter.drawPath(shape);
    return shape;
}

void OutlinedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPainterPath shape = paintFrame(painter, rect(), _style, isEnabled());
    paintContent(painter, rect(), isEnabled() ? _style.label : AppStyle::kThemeDisabled);
    paintInk(painter, shape, _style.label);
}

} // namespace hv
