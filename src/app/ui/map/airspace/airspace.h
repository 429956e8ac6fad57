#pragma once

#include <memory>

#include <QPointer>

#include "state/provider_element.h"
#include "ui/map/airspace/airspace_painter.h"
#include "ui/map/map_layer.h"

class QWidget;

namespace hv {

class AsyncValueBinding;
class ProviderContainer;
struct AirspaceZones;

// The aerodromes' control and information zones over the tiles, while shouldShowAirspaceProvider is true.
// The zones are read at the first paint, on a worker, and `view` is repainted once they are in; until then,
// and while the switch is off, the layer draws nothing. It paints the map's plane: a change of the switch or
// the zones is told as a change of all of it.
class Airspace final : public MapLayer
{
public:
    // `view` is the map widget the layer paints into; it is repainted whenever the layer changes. The scene is
    // rebuilt at the first paint after a change of the switch, the zones or the viewport.
    Airspace(ProviderContainer &container, QWidget *view);
    ~Airspace() override;

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;
    void viewportChanged() override { _dirty = true; }
    [[nodiscard]] bool paintsPlane() const override { return true; }
    MapPlaneChange preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane) override;
    void paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                    const MapPainterInformation &viewport) override;

private:
    void startReading();
    void markDirty();

    ProviderContainer &_container;
    QPointer<QWidget> _view;
    ProviderSubscription _shouldShow;
    QPointer<AsyncValueBinding> _zonesRead;
    bool _show = true;
    bool _reading = false;
    bool _dirty = true;
    // The switch or the zones changed since the last frame.
    bool _changed = false;
    std::shared_ptr<const AirspaceZones> _zones;
    AirspaceScene _scene;
};

} // namespace hv
