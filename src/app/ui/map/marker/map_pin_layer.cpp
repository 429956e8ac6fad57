/*
 * Keeps one marker and its geometry as a cache behind a dirty flag: changes only set the flag and
 * ask the map for an update, and each reader goes through ensureBuilt, which calls the subclass's
 * build and lays the result out.
 */
#include "ui/map/marker/map_pin_layer.h"

#include "model/map/map_painter_information.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/marker/map_marker_painter.h"

namespace hv {

MapPinLayer::MapPinLayer(ProviderContainer &container, MapLayerWidget *map)
    : _container(container), _map(map), _viewport(map->viewport())
{}

MapPinLayer::~MapPinLayer() = default;

void MapPinLayer::markDirty()
{
    _dirty = true;
    // The QPointer turns null once the widget is destroyed, and a provider may still report a
    // change after that.
    if (_map) {
        _map->update();
    }
}

void MapPinLayer::viewportChanged()
{
    markDirty();
}

void MapPinLayer::ensureBuilt()
{
    if (!_dirty) {
        return;
    }
    // Cleared before build, so a change reported while building sets it again and the next reader
    // rebuilds.
    _dirty = false;
    _marker = build(*_viewport);
    // Without a marker the geometry is reset too, so that geometry() does not return the last
    // pin's.
    _geometry = _marker ? layoutMapMarker(*_marker, _viewport->zoomLevel(), MapMarkerPainter::shared().measure())
                        : MapMarkerGeometry{};
}

const std::optional<MapMarker> &MapPinLayer::marker()
{
    ensureBuilt();
    return _marker;
}

const MapMarkerGeometry &MapPinLayer::geometry()
{
    ensureBuilt();
    return _geometry;
}

void MapPinLayer::paint(QPainter &painter, const MapPainterInformation &viewport)
{
    ensureBuilt();
    const QRectF area(0, 0, viewport.displayWidth(), viewport.displayHeight());
    if (_marker && paintBounds(_geometry).intersects(area)) {
        paintPin(painter, *_marker, _geometry);
    }
}

void MapPinLayer::paintPin(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry)
{
    MapMarkerPainter::shared().paint(painter, marker, geometry);
}

bool MapPinLayer::tap(QPointF position)
{
    ensureBuilt();
    if (!_marker || !_marker->onTap || !_geometry.contains(position)) {
        return false;
    }
    // A copy: the action may change what the pin reads.
    const std::function<void()> onTap = _marker->onTap;
    onTap();
    return true;
}

std::optional<Qt::CursorShape> MapPinLayer::hover(std::optional<QPointF> position)
{
    if (!position) {
        return std::nullopt;
    }
    ensureBuilt();
    if (_marker && _marker->onTap && _geometry.contains(*position)) {
        return Qt::ArrowCursor;
    }
    return std::nullopt;
}

} // namespace hv
