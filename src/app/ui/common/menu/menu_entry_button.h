#pragma once

#include <QColor>
#include <QIcon>

#include "ui/common/kit/ink_button.h"

namespace hv {

// One entry of the menus: an icon of HovantaIcons (24 px) and a label (16 px) in a row from the left, in
// one content colour, over a rounded ink. A disabled entry draws in the colour it is given, so a menu can
// hide it on its own background. Without an icon (0) and label it is an empty row.
class MenuEntryButton : public InkButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuEntryButton)

public:
    MenuEntryButton(char16_t icon, const QString &label, QWidget *parent = nullptr);
    ~MenuEntryButton() override;

    [[nodiscard]] char16_t iconCodePoint() const { return _icon; }
    [[nodiscard]] const QColor &contentColour() const { return _colour; }
    void setContentColour(const QColor &colour);
    // Moves icon and label up from the vertical centre, making room below the label.
    void setContentRaise(int pixels);
    void setInkRadius(int radius);

    // The left edge of the label, where a row beneath it lines up.
    [[nodiscard]] int labelLeft() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t _icon;
    QColor _colour;
    QIcon _drawnIcon; // the icon in the content colour
    int _raise = 0;
    int _inkRadius;
};

} // namespace hv
