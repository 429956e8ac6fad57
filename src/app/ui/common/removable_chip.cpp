/*
 * Builds a chip from a name label and a close icon, paints its rounded background and turns a left
 * click into removeRequested. The press is remembered in _pressed and judged at the release, so
 * both handlers have to agree on it. The chip does not remove itself; that is left to whoever
 * hears the signal.
 */
#include "ui/common/removable_chip.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QMargins kRemovableChipPadding{12, 0, 8, 0};
constexpr int kRemovableChipSpacing = 4;
constexpr TextStyle kChipText{14, QFont::Normal, AppStyle::kBlack};

} // namespace

RemovableChip::RemovableChip(const QString &key, const QString &name, int closeSize, int maxNameWidth, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    // Leaves at least 2 pixels above and below the icon: size 24 keeps the height of 32, size 30
    // gives 34.
    setFixedHeight(std::max(kHeight, closeSize + 4));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRemovableChipPadding);
    row->setSpacing(kRemovableChipSpacing);
    // A name from the server: plain text, never a mnemonic.
    QLabel *label = kChipText.label(name);
    label->setObjectName(key + u"Name"_s);
    if (maxNameWidth > 0) {
        label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, maxNameWidth));
        label->setToolTip({});
    }
    row->addWidget(label);
    auto *close = new QLabel;
    close->setObjectName(key + u"Close"_s);
    close->setPixmap(
        HovantaIcons::icon(HovantaIcons::close, closeSize, AppStyle::kBlack).pixmap(QSize(closeSize, closeSize)));
    row->addWidget(close);
}

RemovableChip::~RemovableChip() = default;

void RemovableChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kDivider);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void RemovableChip::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the flag, so a left click in progress is dropped.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RemovableChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the chip before letting go cancels the click.
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    // Emitted last, with the flag already reset, so no member is touched after a slot has run.
    if (click) {
        emit removeRequested();
    }
}

} // namespace hv
