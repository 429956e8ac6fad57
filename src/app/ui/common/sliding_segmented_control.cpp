/*
 * Draws a row of equal segments with a highlight that slides to the current one. _current is the
 * chosen index, while _position is where the highlight is drawn, a fraction during a slide;
 * setCurrentIndex starts the animation that brings the two together. A tap only emits
 * segmentTapped, and the highlight stays until setCurrentIndex is called. Painting, hit testing
 * and the screen position of a named part all go through segmentRect.
 */
#include "ui/common/sliding_segmented_control.h"

#include <algorithm>
#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/common/app_style.h"

namespace hv {

namespace {

constexpr int kSlidingSegmentedControlHeight = 48;
constexpr int kSlidingSegmentedControlPadding = 4;
constexpr qreal kTrackRadius = 12;
constexpr qreal kHighlightRadius = 9;
constexpr int kSlideMs = 200;

} // namespace

SlidingSegmentedControl::SlidingSegmentedControl(QStringList labels, QWidget *parent)
    : QWidget(parent), _labels(std::move(labels)), _slide(new QVariantAnimation(this))
{
    setFixedHeight(kSlidingSegmentedControlHeight);
    setCursor(Qt::PointingHandCursor);
    setFont(AppStyle::kSegmentLabel.font());
    _slide->setDuration(kSlideMs);
    _slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _position = value.toReal();
        update();
    });
}

SlidingSegmentedControl::~SlidingSegmentedControl() = default;

void SlidingSegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= _labels.size() || index == _current) {
        return;
    }
    _current = index;
    _slide->stop();
    // A hidden control jumps straight to the segment, so it does not show an old slide when it
    // appears.
    if (!isVisible()) {
        _position = index;
        update();
        return;
    }
    // Starts from where the highlight is now: a slide from 0 to 2 stopped at 0.8 goes on from 0.8
    // without a jump.
    _slide->setStartValue(_position);
    _slide->setEndValue(qreal(index));
    _slide->start();
}

QRectF SlidingSegmentedControl::segmentRect(int index) const
{
    // A width of 308 with three labels gives (308 - 8) / 3 = 100 per segment, so segment 1 starts
    // at 104. No labels give 0 instead of a division by zero.
    const qreal width =
        _labels.isEmpty() ? 0 : qreal(this->width() - 2 * kSlidingSegmentedControlPadding) / _labels.size();
    return {kSlidingSegmentedControlPadding + index * width, qreal(kSlidingSegmentedControlPadding), width,
            qreal(height() - 2 * kSlidingSegmentedControlPadding)};
}

std::optional<QRect> SlidingSegmentedControl::namedPartOnScreen(const QString &name) const
{
    const qsizetype index = _segmentNames.indexOf(name);
    if (index < 0 || index >= _labels.size() || !isVisible()) {
        return std::nullopt;
    }
    const QRect area = segmentRect(int(index)).toRect();
    return QRect(mapToGlobal(area.topLeft()), area.size());
}

QRectF SlidingSegmentedControl::highlightRect() const
{
    const QRectF first = segmentRect(0);
    // Segments are equally wide, so a fraction works as an offset: position 1.5 at width 100
    // shifts the highlight by 150.
    return first.translated(_position * first.width(), 0);
}

QSize SlidingSegmentedControl::sizeHint() const
{
    int widest = 0;
    for (const QString &label : _labels) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(label));
    }
    // Each segment gets the widest label plus 16 pixels: two labels, the widest 40, ask for 2 * 56
    // + 8 = 120.
    return {int(_labels.size()) * (widest + 4 * kSlidingSegmentedControlPadding) + 2 * kSlidingSegmentedControlPadding,
            kSlidingSegmentedControlHeight};
}

void SlidingSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kSegmentTrack);
    painter.drawRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    if (!_labels.isEmpty()) {
        painter.setBrush(AppStyle::kSegmentHighlight);
        painter.drawRoundedRect(highlightRect(), kHighlightRadius, kHighlightRadius);
    }
    painter.setPen(AppStyle::kSegmentLabel.colour);
    for (int i = 0; i < _labels.size(); ++i) {
        painter.drawText(segmentRect(i), Qt::AlignCenter | Qt::TextSingleLine, _labels.at(i));
    }
}

void SlidingSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here.
    event->accept();
}

void SlidingSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // The padding around the segments belongs to none, so a release there emits nothing. On an
    // edge shared by two segments the lower index wins.
    for (int i = 0; i < _labels.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
            emit segmentTapped(i);
            return;
        }
    }
}

} // namespace hv
