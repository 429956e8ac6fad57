/*
 * Paints a fixed-size button whose fill follows its enabled state, and leaves label, icon and ink
 * to the base class. The paint order is fill, content, ink, so the hover shade and the splash tint
 * the label too.
 */
#include "ui/common/kit/gradient_button.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/common/app_style.h"

namespace hv {

GradientButton::GradientButton(const QString &label, int width, QWidget *parent) : InkButton(parent)
{
    setText(label);
    setFixedSize(width, AppStyle::kButtonHeight);
    setFont(AppStyle::kButtonLabel.font());
}

GradientButton::~GradientButton() = default;

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), AppStyle::kButtonRadius, AppStyle::kButtonRadius);
    if (isEnabled()) {
        // The gradient runs along x only, from 0 to width(), so both end colours are reached
        // whatever width the constructor fixed.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, AppStyle::kPrimary);
        gradient.setColorAt(1, AppStyle::kPrimaryGradientEnd);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, AppStyle::kDisabledFill);
    }
    paintContent(painter, rect(), isEnabled() ? AppStyle::kButtonLabel.colour : AppStyle::kDisabledLabel);
    paintInk(painter, shape, AppStyle::kWhite);
}

} // namespace hv
