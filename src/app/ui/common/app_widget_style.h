#pragma once

#include <QProxyStyle>

class QAbstractItemView;
class QComboBox;

namespace hv {

// The program's widget style: Fusion, with thin scroll bars drawn as a rounded thumb in the theme's colour on a
// transparent track, without arrow buttons, and check boxes of the theme's size and contrast. A style rather than an
// application style sheet, so that the widgets of every screen keep their plain style and polish fast.
//
// A closed dropdown leaves the mouse wheel to what encloses it, focused or not: Qt's dropdown takes a notch as a
// choice (and emits activated), so a pointer resting on one while the user scrolls a panel would change the
// conditions, and a dropdown keeps the focus after a pick. The wheel does not give a dropdown the focus either; the
// keys still step a focused one through its items, and an open one's list scrolls with the wheel.
//
// A dropdown's value ends with an ellipsis where the box cuts it, and its open list has the rows of
// DropdownItemDelegate, with a style sheet or without and whatever list view it was given: this is the one place
// that gives them, and no screen sets a dropdown's rows itself.
class AppWidgetStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    AppWidgetStyle();

    static constexpr int kScrollBarWidth = 8;
    static constexpr int kScrollBarMinimumThumb = 32;

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The dropdown whose open list `list` is, or none.
    static QComboBox *dropdownOf(const QAbstractItemView *list);
    static void useProgramRows(QComboBox *box);
};

} // namespace hv
