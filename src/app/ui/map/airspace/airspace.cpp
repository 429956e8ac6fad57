#include "ui/map/airspace/airspace.h"

#include <QPainter>
#include <QWidget>

#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/map/airspace/airspace_zones.h"
#include "ui/map/map_display_setting.h"

namespace hv {

Airspace::Airspace(ProviderContainer &container, QWidget *view) : _container(container), _view(view)
{
    // Listening keeps the switch alive while the layer lives; a value only read would be gone on the next turn.
    _shouldShow = _container.listen(shouldShowAirspaceProvider, [this](bool, bool next) {
        _show = next;
        markDirty();
    });
    _show = _container.read(shouldShowAirspaceProvider);
}

Airspace::~Airspace()
{
    // The binding lives with the view, which may outlast this layer.
    delete _zonesRead;
}

void Airspace::paint(QPainter &painter, const MapPainterInformation &viewport)
{
    if (!_reading) {
        startReading();
    }
    if (!_show || !_zones) {
        return;
    }
    if (_dirty) {
        _scene = AirspacePainter::buildScene(*_zones, viewport);
        _dirty = false;
    }
    AirspacePainter::paint(painter, _scene, QRectF(0, 0, viewport.displayWidth(), viewport.displayHeight()));
}

MapPlaneChange Airspace::preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane)
{
    Q_UNUSED(viewport);
    if (!_reading) {
        startReading();
    }
    const bool changed = _changed;
    _changed = false;
    return {.all = plane && !plane->fresh && changed};
}

void Airspace::paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                          const MapPainterInformation &viewport)
{
    if (!_show || !_zones) {
        return;
    }
    // The zones reaching the area, as they lie in the map now, moved onto the plane.
    const AirspaceScene scene = AirspacePainter::buildScene(*_zones, viewport, area.translated(plane.move));
    painter.translate(-plane.move);
    AirspacePainter::paint(painter, scene, area.translated(plane.move));
}

void Airspace::startReading()
{
    _reading = true;
    if (!_view) {
        return;
    }
    // The zones are drawn as they come; a reload keeps the zones drawn, and a failure (no zones file) leaves
    // the layer as it was and is only logged. Read by an earlier map page: drawn from this paint on.
    _zonesRead = new AsyncValueBinding(_view, {.loading = OnLoading::keepContent, .failure = OnFailure::logOnly});
    _zonesRead->bind(_container, airspaceZonesProvider, [this](const std::shared_ptr<const AirspaceZones> &zones) {
        if (zones != _zones) {
            _zones = zones;
            markDirty();
        }
    });
}

void Airspace::markDirty()
{
    _dirty = true;
    _changed = true;
    if (_view) {
        _view->update();
    }
}

} // namespace hv
