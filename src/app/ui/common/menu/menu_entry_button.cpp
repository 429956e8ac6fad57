/*
 * Paints a menu row by hand: the ink, then the icon, then the label, the last two in the content
 * colour. The setters store a value and ask for a repaint, and the icon is made anew only when the
 * colour is set, not on each paint. sizeHint and paintEvent both take the label's position from
 * labelLeft, so the measured width fits what is drawn.
 */
#include "ui/common/menu/menu_entry_button.h"

#include <QPainter>
#include <QPainterPath>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"

namespace hv {

namespace {

constexpr int kMenuEntryButtonHeight = 56;
constexpr int kPaddingLeft = 24;
constexpr int kMenuEntryButtonIconSize = 24;
constexpr int kMenuEntryButtonIconGap = 16;
constexpr int kDefaultInkRadius = 40;

} // namespace

MenuEntryButton::MenuEntryButton(char16_t icon, const QString &label, QWidget *parent)
    : InkButton(parent), _icon(icon), _colour(AppStyle::kMenuText), _inkRadius(kDefaultInkRadius)
{
    setText(label);
    setFont(AppStyle::kMenuEntry.font());
    // _colour already holds this value; the call is needed because it also makes _drawnIcon.
    setContentColour(_colour);
    setFixedHeight(kMenuEntryButtonHeight);
}

MenuEntryButton::~MenuEntryButton() = default;

void MenuEntryButton::setContentColour(const QColor &colour)
{
    _colour = colour;
    // Code point 0 gives a null icon, which paintEvent skips.
    _drawnIcon = _icon != 0 ? HovantaIcons::icon(_icon, kMenuEntryButtonIconSize, _colour) : QIcon();
    update();
}

void MenuEntryButton::setContentRaise(int pixels)
{
    _raise = pixels;
    update();
}

void MenuEntryButton::setInkRadius(int radius)
{
    _inkRadius = radius;
    update();
}

int MenuEntryButton::labelLeft() const
{
    // This is 24 + 24 + 16 = 64 px, also for an entry without an icon, so labels line up.
    return kPaddingLeft + kMenuEntryButtonIconSize + kMenuEntryButtonIconGap;
}

QSize MenuEntryButton::sizeHint() const
{
    // A label 100 px wide gives 64 + 100 + 24 = 188 px.
    return {labelLeft() + fontMetrics().horizontalAdvance(text()) + kPaddingLeft, kMenuEntryButtonHeight};
}

void MenuEntryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _inkRadius, _inkRadius);
    paintInk(painter, shape, AppStyle::kMenuText);

    // At a height of 56 and a raise of 8 the centre lies at 28 - 8 = 20, so the icon covers y from
    // 8 to 32.
    const int centreY = height() / 2 - _raise;
    if (!_drawnIcon.isNull()) {
        const QPixmap pixmap =
            _drawnIcon.pixmap(QSize(kMenuEntryButtonIconSize, kMenuEntryButtonIconSize), devicePixelRatioF());
        painter.drawPixmap(kPaddingLeft, centreY - kMenuEntryButtonIconSize / 2, pixmap);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(_colour);
        // The area is as tall as the button but starts at -_raise, so centring the text in it puts
        // it level with the icon.
        const QRect area(labelLeft(), centreY - height() / 2, width() - labelLeft(), height());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}

} // namespace hv
