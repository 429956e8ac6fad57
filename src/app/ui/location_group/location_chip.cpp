#include "ui/location_group/location_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kIconSize = 18;
constexpr QMargins kPadding{12, 0, 8, 0};
constexpr int kSpacing = 4;
constexpr TextStyle kChipText{14, QFont::Normal, AppStyle::kBlack};

} // namespace

LocationChip::LocationChip(qint64 locationId, const QString &name, QWidget *parent)
    : QWidget(parent), _locationId(locationId)
{
    setObjectName(u"locationChip"_s);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding);
    row->setSpacing(kSpacing);
    // A name from the server: plain text, never a mnemonic.
    QLabel *label = kChipText.label(name);
    label->setObjectName(u"locationChipName"_s);
    row->addWidget(label);
    auto *close = new QLabel;
    close->setObjectName(u"locationChipClose"_s);
    close->setPixmap(
        HovantaIcons::icon(HovantaIcons::close, kIconSize, AppStyle::kBlack).pixmap(QSize(kIconSize, kIconSize)));
    row->addWidget(close);
}

LocationChip::~LocationChip() = default;

void LocationChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kDivider);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void LocationChip::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LocationChip::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (click) {
        emit tapped(_locationId);
    }
}

} // namespace hv
