#pragma once

#include <QAbstractButton>

namespace hv {

// An on/off switch: a rounded track, blue when on and dark grey when off, with a white thumb at the end of
// the state it shows. A click or Space flips it; `clicked(checked)` reports a flip by the user, `toggled`
// every change, a programmatic one included.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    ~ToggleSwitch() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace hv
