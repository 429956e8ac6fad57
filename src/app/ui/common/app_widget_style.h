#pragma once

#include <QProxyStyle>

namespace hv {

// The program's widget style: Fusion, with thin scroll bars drawn as a rounded thumb in the theme's colour on a
// transparent track, without arrow buttons, and check boxes of the theme's size and contrast. A style rather than an
// application style sheet, so that the widgets of every screen keep their plain style and polish fast.
class AppWidgetStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    AppWidgetStyle();

    static constexpr int kScrollBarWidth = 8;
    static constexpr int kScrollBarMinimumThumb = 32;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace hv
