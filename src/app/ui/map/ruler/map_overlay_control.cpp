/*
 * Keeps a widget over the map in step with the shared viewport: both subscriptions end in sync,
 * which stores the viewport, lets the derived class place itself through followViewport and
 * schedules a repaint.
 */
#include "ui/map/ruler/map_overlay_control.h"

#include <QPainter>

#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "ui/common/app_style.h"
#include "ui/map/map_page.h"

namespace hv {

// Leaves the first sync to derived constructors: followViewport is pure virtual here and has no
// override to run until the derived part exists.
MapOverlayControl::MapOverlayControl(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container)
{
    _viewportSubscription = _container.listen(mapPainterInformationProvider,
                                              [this](const std::shared_ptr<MapPainterInformation> &,
                                                     const std::shared_ptr<MapPainterInformation> &) { sync(); });
    _pinsSubscription = _container.listen(
        latLonPinProvider, [this](const QList<LatLonMapMarker> &, const QList<LatLonMapMarker> &) { sync(); });
}

MapOverlayControl::~MapOverlayControl() = default;

void MapOverlayControl::sync()
{
    _viewport = _container.read(mapPainterInformationProvider);
    followViewport(*_viewport);
    update();
}

void MapOverlayControl::place(bool visible, const QRect &geometry)
{
    // A hidden control keeps its last geometry, so the rectangle passed with false does not
    // matter; a ruler that is too short passes length 0.
    if (visible) {
        setGeometry(geometry);
    }
    setVisible(visible);
}

void MapOverlayControl::paintBackground(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kMapControlBackground);
    painter.drawRoundedRect(QRectF(rect()), AppStyle::kMapControlRadius, AppStyle::kMapControlRadius);
    painter.restore();
}

} // namespace hv
