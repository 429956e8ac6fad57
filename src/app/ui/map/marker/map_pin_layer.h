#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "state/provider_container.h"
#include "ui/map/map_layer.h"
#include "ui/map/marker/map_marker.h"

namespace hv {

class MapLayerWidget;

// A layer of at most one pin made from providers. It listens to what the pin reads and lays it out again at
// the next paint, tap or hover after a change or a viewport change. A pin with a tap action takes taps on it
// and holds the pointer there; one without lets both through to the map.
class MapPinLayer : public MapLayer
{
public:
    ~MapPinLayer() override;
    Q_DISABLE_COPY_MOVE(MapPinLayer)

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;
    void viewportChanged() override;
    bool tap(QPointF position) override;
    std::optional<Qt::CursorShape> hover(std::optional<QPointF> position) override;

    // The pin as laid out now, if any.
    [[nodiscard]] const std::optional<MapMarker> &marker();
    [[nodiscard]] const MapMarkerGeometry &geometry();

protected:
    MapPinLayer(ProviderContainer &container, MapLayerWidget *map);

    // The pin for the viewport, or none.
    virtual std::optional<MapMarker> build(const MapPainterInformation &viewport) = 0;
    // Paints the built pin; by default as a MapMarker.
    virtual void paintPin(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry);
    // What paintPin reaches, shadows included; nothing is painted when it misses the map area.
    [[nodiscard]] virtual QRectF paintBounds(const MapMarkerGeometry &geometry) const { return geometry.paintBounds(); }

    template <class P>
    void rebuildOn(const P &provider)
    {
        _subscriptions.push_back(_container.listen(provider, [this](const auto &, const auto &) { markDirty(); }));
    }
    [[nodiscard]] ProviderContainer &container() const { return _container; }

private:
    void markDirty();
    void ensureBuilt();

    ProviderContainer &_container;
    QPointer<MapLayerWidget> _map;
    std::shared_ptr<MapPainterInformation> _viewport;
    std::vector<ProviderSubscription> _subscriptions;
    std::optional<MapMarker> _marker;
    MapMarkerGeometry _geometry;
    bool _dirty = true;
};

} // namespace hv
