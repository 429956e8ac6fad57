#include "ui/map/map_zoom_level_slider.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The control at the right of the map area, below the page's top controls.
constexpr int kMapZoomLevelSliderTop = 100;
constexpr int kRight = 20;
constexpr int kMapZoomLevelSliderWidth = 40;
constexpr double kReservedHeight = 200;
// A shorter track would crowd the twelve labels.
constexpr double kMinHeight = 200;

// The track box inside the control: 20 wide, 20 from the top, bottom and right edges.
constexpr double kTrackBoxInset = 20;
constexpr double kTrackBoxWidth = 20;
constexpr double kTrackHeight = 4;
constexpr double kTickMarkRadius = kTrackHeight / 4;
constexpr double kMapZoomLevelSliderThumbRadius = 10;
// A finger or pointer a little off the thumb still takes it.
constexpr double kThumbHitRadius = 14;
constexpr double kThumbOverlayRadius = 16;

// The level labels: right-aligned in 25 x 40 boxes, 2 from the right edge, spread over the height.
constexpr double kLabelRight = 2;
constexpr double kMapZoomLevelSliderLabelWidth = 25;
constexpr double kMapZoomLevelSliderLabelHeight = 40;
constexpr double kMapZoomLevelSliderLabelTop = 13;
constexpr double kLabelSpreadReserve = 47;

// The whole zoom step nearest to a slider value: its scale is 2^step.
int stepOfValue(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, MapZoomLevelSlider::kMinimum, MapZoomLevelSlider::kMaximum) /
                                        MapZoomLevelSlider::kDivisions));
}

} // namespace

MapZoomLevelSlider::MapZoomLevelSlider(ProviderContainer &container, const StateProvider<bool> &dragFlagProvider,
                                       QWidget *parent)
    : MapOverlayControl(container, parent), _dragFlagProvider(dragFlagProvider)
{
    setObjectName(u"mapZoomLevelSlider"_s);
    sync();
}

MapZoomLevelSlider::~MapZoomLevelSlider() = default;

double MapZoomLevelSlider::value() const
{
    return std::log2(viewport()->scale()) * kDivisions;
}

QRectF MapZoomLevelSlider::trackBox() const
{
    return {width() - kTrackBoxInset - kTrackBoxWidth, kTrackBoxInset, kTrackBoxWidth,
            std::max(0.0, height() - 2 * kTrackBoxInset)};
}

double MapZoomLevelSlider::positionOfValue(double value) const
{
    const QRectF box = trackBox();
    const double fraction = (kMaximum - std::clamp(value, kMinimum, kMaximum)) / (kMaximum - kMinimum);
    return box.top() + box.height() * fraction;
}

QPointF MapZoomLevelSlider::thumbCenter() const
{
    return {trackBox().center().x(), positionOfValue(value())};
}

QRectF MapZoomLevelSlider::levelLabelRect(int zoomLevel) const
{
    if (zoomLevel < MapPainterInformation::kMinZoomLevel || zoomLevel > MapPainterInformation::kMaxZoomLevel) {
        return {};
    }
    const int index = MapPainterInformation::kMaxZoomLevel - zoomLevel;
    const double top = (height() - kLabelSpreadReserve) / kDivisions * index + kMapZoomLevelSliderLabelTop;
    return {width() - kLabelRight - kMapZoomLevelSliderLabelWidth, top, kMapZoomLevelSliderLabelWidth,
            kMapZoomLevelSliderLabelHeight};
}

std::optional<int> MapZoomLevelSlider::levelLabelAt(QPointF position) const
{
    // Where boxes overlap (a short slider), the one painted last, lower down, is on top.
    for (int level = MapPainterInformation::kMinZoomLevel; level <= MapPainterInformation::kMaxZoomLevel; ++level) {
        if (levelLabelRect(level).contains(position)) {
            return level;
        }
    }
    return std::nullopt;
}

void MapZoomLevelSlider::followViewport(const MapPainterInformation &viewport)
{
    const double height = viewport.displayHeight() - kReservedHeight;
    const bool visible = height > kMinHeight;
    place(visible,
          QRect(static_cast<int>(std::floor(viewport.displayWidth())) - kRight - kMapZoomLevelSliderWidth,
                kMapZoomLevelSliderTop, kMapZoomLevelSliderWidth, visible ? static_cast<int>(std::floor(height)) : 0));
}

void MapZoomLevelSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The track runs the full length of its box; the part below the thumb (the levels up to the current
    // scale) is the active one.
    const QRectF box = trackBox();
    const double x = box.center().x();
    const double thumbY = positionOfValue(value());
    const double halfTrack = kTrackHeight / 2;
    painter.setBrush(AppStyle::kMapSliderInactive);
    painter.drawRoundedRect(QRectF(x - halfTrack, box.top(), kTrackHeight, box.height()), halfTrack, halfTrack);
    painter.setBrush(AppStyle::kMapSliderActive);
    painter.drawRoundedRect(QRectF(x - halfTrack, thumbY, kTrackHeight, box.bottom() - thumbY), halfTrack, halfTrack);
    for (int step = stepOfValue(kMinimum); step <= stepOfValue(kMaximum); ++step) {
        const double y = positionOfValue(step * kDivisions);
        painter.setBrush(y >= thumbY ? AppStyle::kMapSliderActive : AppStyle::kMapSliderInactive);
        painter.drawEllipse(QPointF(x, y), kTickMarkRadius, kTickMarkRadius);
    }
    if (_dragging) {
        painter.setBrush(AppStyle::kMapSliderThumbOverlay);
        painter.drawEllipse(QPointF(x, thumbY), kThumbOverlayRadius, kThumbOverlayRadius);
    }
    painter.setBrush(AppStyle::kMapSliderActive);
    painter.drawEllipse(QPointF(x, thumbY), kMapZoomLevelSliderThumbRadius, kMapZoomLevelSliderThumbRadius);

    painter.setFont(AppStyle::kMapControlLabel.font());
    painter.setPen(AppStyle::kMapControlLabel.colour);
    for (int level = MapPainterInformation::kMaxZoomLevel; level >= MapPainterInformation::kMinZoomLevel; --level) {
        painter.drawText(levelLabelRect(level), Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
    }
}

void MapZoomLevelSlider::mousePressEvent(QMouseEvent *event)
{
    // Every press is the slider's: the map underneath never sees it, and the track ignores it.
    event->accept();
    if (event->button() != Qt::LeftButton || _dragging) {
        return;
    }
    const QPointF position = event->position();
    if (QLineF(position, thumbCenter()).length() <= kThumbHitRadius) {
        startDrag(position.y());
        return;
    }
    _pressedLabel = levelLabelAt(position);
}

void MapZoomLevelSlider::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (_dragging) {
        dragTo(event->position().y());
    }
}

void MapZoomLevelSlider::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (_dragging) {
        endDrag();
        return;
    }
    const std::optional<int> pressed = std::exchange(_pressedLabel, std::nullopt);
    if (pressed && levelLabelAt(event->position()) == pressed) {
        tapLevel(*pressed);
    }
}

void MapZoomLevelSlider::hideEvent(QHideEvent *event)
{
    // A slider hidden under a held thumb gets no release: let the map pan again.
    if (_dragging) {
        _dragging = false;
        setDragFlag(false);
    }
    _pressedLabel.reset();
    MapOverlayControl::hideEvent(event);
}

void MapZoomLevelSlider::startDrag(double y)
{
    _dragging = true;
    _dragOriginY = y;
    _dragOriginValue = value();
    _dragValue = _dragOriginValue;
    setDragFlag(true);
    applyValue(_dragValue);
}

void MapZoomLevelSlider::dragTo(double y)
{
    const double trackLength = trackBox().height();
    if (trackLength <= 0) {
        return;
    }
    // The thumb follows the pointer's movement from where it was taken, upwards towards the higher levels.
    _dragValue =
        std::clamp(_dragOriginValue + (_dragOriginY - y) / trackLength * (kMaximum - kMinimum), kMinimum, kMaximum);
    if (std::ldexp(1.0, stepOfValue(_dragValue)) != viewport()->scale()) {
        applyValue(_dragValue);
    }
}

void MapZoomLevelSlider::endDrag()
{
    applyValue(_dragValue);
    _dragging = false;
    setDragFlag(false);
    update();
}

void MapZoomLevelSlider::applyValue(double value)
{
    // A whole power of two: exactly the level's scale, with the centre kept.
    viewport()->move(std::ldexp(1.0, stepOfValue(value)));
    container().notifier(latLonPinProvider).clear();
}

void MapZoomLevelSlider::tapLevel(int zoomLevel)
{
    const std::shared_ptr<MapPainterInformation> current = viewport();
    current->forceMove(current->centerLat(), current->centerLon(), zoomLevel);
    container().notifier(latLonPinProvider).clear();
}

void MapZoomLevelSlider::setDragFlag(bool dragging)
{
    container().set(_dragFlagProvider, dragging);
}

} // namespace hv
