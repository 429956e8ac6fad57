/*
 * Draws a spinning arc whose shape depends on one number, a phase running from 0 to 1. A looping
 * animation owned by the widget stores each new phase and asks for a repaint, and painting works
 * out the arc's start and length from it. Showing the widget starts the animation and hiding it
 * stops it, so a hidden spinner costs no repaints.
 */
#include "ui/common/circular_progress_indicator.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <QVariantAnimation>

#include "ui/common/app_style.h"

namespace hv {

namespace {

constexpr int kCycleMs = 1400;
// Keep this whole: the phase jumps from 1 back to 0, and only full turns make both ends draw the
// same arc.
constexpr qreal kTurnsPerCycle = 2;
constexpr qreal kShortestArc = 20;
constexpr qreal kLongestArc = 270;

} // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget *parent)
    : QWidget(parent), _turn(new QVariantAnimation(this))
{
    setFixedSize(AppStyle::kProgressIndicatorSize, AppStyle::kProgressIndicatorSize);
    setAttribute(Qt::WA_TranslucentBackground);
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(kCycleMs);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _phase = value.toReal();
        update();
    });
}

CircularProgressIndicator::~CircularProgressIndicator() = default;

bool CircularProgressIndicator::isSpinning() const
{
    return _turn->state() == QAbstractAnimation::Running;
}

void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the path, so half its stroke would otherwise fall outside the widget and
    // be cut off.
    const qreal inset = AppStyle::kProgressIndicatorStroke / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(AppStyle::kProgressIndicator, AppStyle::kProgressIndicatorStroke);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // The arc grows and shrinks while the whole turns, as Material's indeterminate indicator does.
    const qreal swing = (1 - std::cos(_phase * 2 * std::numbers::pi)) / 2;
    const qreal span = kShortestArc + (kLongestArc - kShortestArc) * swing;
    // Qt counts angles counter-clockwise, so the negative values turn clockwise. At phase 0.5
    // swing is 1, span 270 and start -360 - 250 = -610.
    const qreal start = -360 * kTurnsPerCycle * _phase - swing * (kLongestArc - kShortestArc);
    constexpr int kSixteenths = 16;
    painter.drawArc(box, qRound(start * kSixteenths), qRound(-span * kSixteenths));
}

void CircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _turn->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent *event)
{
    _turn->stop();
    QWidget::hideEvent(event);
}

} // namespace hv
