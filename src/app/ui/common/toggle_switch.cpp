/*
 * Paints a two-state switch on top of Qt's checkable button, which itself handles clicks, Space
 * and the checked state. Painting reads that state and the focus afresh each time, so nothing
 * about the look is stored here.
 */
#include "ui/common/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/common/app_style.h"

namespace hv {

namespace {

// Leaves 4 pixels around the track, so the half of the focus outline that falls outside its edge
// is not cut off.
constexpr QSize kToggleSwitchSize(52, 32);
constexpr QSize kTrack(44, 24);
constexpr int kThumbInset = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A click does not take the focus, so the focus outline marks only a switch reached by Tab.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kToggleSwitchSize);
}

ToggleSwitch::~ToggleSwitch() = default;

QSize ToggleSwitch::sizeHint() const
{
    return kToggleSwitchSize;
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - kTrack.width()) / 2.0, (height() - kTrack.height()) / 2.0), kTrack);
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, isChecked() ? AppStyle::kSwitchTrackOn : AppStyle::kSwitchTrackOff);
    if (hasFocus()) {
        painter.setPen(QPen(AppStyle::kWhite, 1));
        painter.drawPath(trackPath);
    }

    const qreal thumbRadius = radius - kThumbInset;
    // The track starts at x 4 and its radius is 12, so the thumb's centre is at 16 when off and at
    // 48 - 12 = 36 when on.
    const qreal centreX = isChecked() ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kSwitchThumb);
    painter.drawEllipse(QPointF(centreX, track.center().y()), thumbRadius, thumbRadius);
}

} // namespace hv
