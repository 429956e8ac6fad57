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

void OutlinedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn on the half-pixel line so that it stays one pixel wide.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, _style.radius, _style.radius);
    painter.fillPath(shape, _style.fill);
    painter.setPen(QPen(isEnabled() ? _style.border : AppStyle::kThemeDisabled, 1));
    painter.drawPath(shape);
    paintContent(painter, rect(), isEnabled() ? _style.label : AppStyle::kThemeDisabled);
    paintInk(painter, shape, _style.label);
}

} // namespace hv
