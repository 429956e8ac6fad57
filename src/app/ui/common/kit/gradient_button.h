#pragma once

#include "ui/common/kit/ink_button.h"

namespace hv {

// The primary action: 56 high, `width` wide, a blue gradient when enabled and a grey fill when disabled
// (a disabled button ignores clicks). Connect `clicked` for the action; setIcon adds a leading icon.
class GradientButton final : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GradientButton)

public:
    GradientButton(const QString &label, int width, QWidget *parent = nullptr);
    ~GradientButton() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace hv
