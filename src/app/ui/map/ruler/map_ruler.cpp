#include "ui/map/ruler/map_ruler.h"

#include <cmath>

#include <QPainter>
#include <QTransform>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"

namespace hv {

namespace {

// Where the rulers stand in the map area, clear of the slider and the page's other controls.
constexpr int kHorizontalLeft = 160;
constexpr int kHorizontalTop = 25;
constexpr int kHorizontalReserved = 160 + 180; // left margin plus what stays free on the right
constexpr int kVerticalLeft = 120;
constexpr int kVerticalTop = 60;
constexpr int kVerticalReserved = 120;
constexpr int kThickness = 35;
// A shorter ruler would hold barely two labels.
constexpr double kMinRulerLength = 350;

// Along the ruler's length in the horizontal frame: x along, y across.
constexpr double kInset = 5;
constexpr double kLineThickness = 2;
constexpr double kMajorWidth = 2;
constexpr double kMajorLength = 20;
constexpr double kHalfLength = 15;
constexpr double kMinorWidth = 1;
constexpr double kMinorLength = 10;
constexpr double kMapRulerLabelWidth = 100;
constexpr double kMapRulerLabelHeight = 20;
constexpr double kMapRulerLabelGap = 5;
constexpr double kMapRulerLabelTop = 15;

QRectF tickRect(const MapRulerTick &tick)
{
    switch (tick.kind) {
    case MapRulerTickKind::major:
        return {tick.position, kInset, kMajorWidth, kMajorLength};
    case MapRulerTickKind::half:
        return {tick.position, kInset, kMinorWidth, kHalfLength};
    case MapRulerTickKind::minor:
        break;
    }
    return {tick.position, kInset, kMinorWidth, kMinorLength};
}

} // namespace

MapRuler::MapRuler(ProviderContainer &container, Qt::Orientation orientation, QWidget *parent)
    : MapOverlayControl(container, parent), _orientation(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MapRuler::~MapRuler() = default;

void MapRuler::followViewport(const MapPainterInformation &viewport)
{
    const bool horizontal = _orientation == Qt::Horizontal;
    const double length =
        horizontal ? viewport.displayWidth() - kHorizontalReserved : viewport.displayHeight() - kVerticalReserved;
    const bool visible = length > kMinRulerLength;
    const int size = visible ? static_cast<int>(std::floor(length)) : 0;
    _lineLength = size - 2 * kInset;
    _ticks = visible ? mapRulerTicks(mapRulerMarkerOf(viewport.zoomLevel()), viewport.displayScale(), _lineLength)
                     : QList<MapRulerTick>{};
    place(visible, horizontal ? QRect(kHorizontalLeft, kHorizontalTop, size, kThickness)
                              : QRect(kVerticalLeft, kVerticalTop, kThickness, size));
}

void MapRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter);
    // The vertical ruler is the horizontal one mirrored across the diagonal; only its labels are turned.
    if (_orientation == Qt::Vertical) {
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    }
    painter.fillRect(QRectF(kInset, kInset, _lineLength, kLineThickness), AppStyle::kMapControlInk);
    for (const MapRulerTick &tick : _ticks) {
        painter.fillRect(tickRect(tick), AppStyle::kMapControlInk);
    }
    painter.resetTransform();
    painter.setFont(AppStyle::kMapControlLabel.font());
    painter.setPen(AppStyle::kMapControlLabel.colour);
    for (const MapRulerTick &tick : _ticks) {
        if (!tick.label.isEmpty()) {
            paintLabel(painter, tick);
        }
    }
}

void MapRuler::paintLabel(QPainter &painter, const MapRulerTick &tick) const
{
    // The label ends just before its tick: left of it on the horizontal ruler, above it on the vertical one.
    const double end = tick.position - kMapRulerLabelGap;
    if (_orientation == Qt::Horizontal) {
        painter.drawText(
            QRectF(end - kMapRulerLabelWidth, kMapRulerLabelTop, kMapRulerLabelWidth, kMapRulerLabelHeight),
            Qt::AlignRight | Qt::AlignVCenter, tick.label);
        return;
    }
    // Turned a quarter counter-clockwise about the box's bottom-left corner, so the text reads upwards and
    // starts next to its tick.
    painter.save();
    painter.translate(kMapRulerLabelTop, end);
    painter.rotate(-90);
    painter.drawText(QRectF(0, 0, kMapRulerLabelWidth, kMapRulerLabelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     tick.label);
    painter.restore();
}

} // namespace hv
