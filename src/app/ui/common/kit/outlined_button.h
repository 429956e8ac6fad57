#pragma once

#include <QPainterPath>

#include "ui/common/app_style.h"
#include "ui/common/kit/ink_button.h"

namespace hv {

// A button drawn in one of AppStyle's outlined styles (fixed size, thin border, fill, label colour), with
// the label in `labelStyle`'s font. Connect `clicked` for the action.
class OutlinedButton : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutlinedButton)

public:
    OutlinedButton(const QString &label, const ButtonStyle &style, const TextStyle &labelStyle,
                   QWidget *parent = nullptr);
    ~OutlinedButton() override;

    // Fills and outlines `area` in `style`; returns the shape, for the ink and hover shading.
    static QPainterPath paintFrame(QPainter &painter, const QRect &area, const ButtonStyle &style, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStyle _style;
};

} // namespace hv
