#include "ui/common/menu/main_menu_item.h"

#include <QPainter>

#include "ui/common/app_style.h"

namespace hv {

namespace {

// The marker bar: 12 wide, half of it left of the item (the menu's edge cuts that half off), 8 from the
// item's top and bottom.
constexpr qreal kMarkerWidth = 12;
constexpr qreal kMarkerInset = 8;
constexpr qreal kMarkerRadius = 4;

} // namespace

MainMenuItem::MainMenuItem(char16_t icon, const QString &title, std::function<void()> onTap,
                           const QString &currentTitle, QWidget *parent)
    : MenuEntryButton(icon, title, parent), _current(title == currentTitle)
{
    if (_current) {
        setContentColour(AppStyle::kMenuSelection);
        setEnabled(false);
        return;
    }
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });
}

MainMenuItem::~MainMenuItem() = default;

void MainMenuItem::paintEvent(QPaintEvent *event)
{
    MenuEntryButton::paintEvent(event);
    if (!_current) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kMenuSelection);
    const QRectF marker(-kMarkerWidth / 2, kMarkerInset, kMarkerWidth, height() - 2 * kMarkerInset);
    painter.drawRoundedRect(marker, kMarkerRadius, kMarkerRadius);
}

} // namespace hv
