#include "ui/map/airspace/airspace.h"

#include <QPainter>
#include <QWidget>

#include "model/map/map_painter_information.h"
#include "state/provider.h"
#include "ui/map/airspace/airspace_zones.h"
#include "ui/map/map_display_setting.h"

namespace hv {

namespace {

using ReadZones = AsyncValue<std::shared_ptr<const AirspaceZones>>;

} // namespace

Airspace::Airspace(ProviderContainer &container, QWidget *view) : _container(container), _view(view)
{
    // Listening keeps the switch alive while the layer lives; a value only read would be gone on the next turn.
    _shouldShow = _container.listen(shouldShowAirspaceProvider, [this](bool, bool next) {
        _show = next;
        markDirty();
    });
    _show = _container.read(shouldShowAirspaceProvider);
}

Airspace::~Airspace() = default;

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

void Airspace::startReading()
{
    _reading = true;
    _zonesRead = _container.listen(airspaceZonesProvider, [this](const ReadZones &, const ReadZones &next) {
        if (next.value() && *next.value() != _zones) {
            _zones = *next.value();
            markDirty();
        }
    });
    // Read by an earlier map page: drawn from this paint on.
    const ReadZones current = _container.read(airspaceZonesProvider);
    if (current.value()) {
        _zones = *current.value();
    }
}

void Airspace::markDirty()
{
    _dirty = true;
    if (_view) {
        _view->update();
    }
}

} // namespace hv
