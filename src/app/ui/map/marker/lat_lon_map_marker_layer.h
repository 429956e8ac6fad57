#pragma once

#include <optional>

#include <QPointer>

#include "state/provider_container.h"
#include "ui/map/map_layer.h"
#include "ui/map/marker/lat_lon_map_marker.h"

namespace hv {

class MapLayerWidget;

// The latitude/longitude pin of the map page, above the markers. It holds a press on the pin or its bubble
// against panning, takes every tap there (its buttons act, the rest does nothing), and offers the add
// button only to a cs user online whose flight memo of today can be read, which it watches while a pin shows.
class LatLonMapMarkerLayer final : public MapLayer
{
public:
    LatLonMapMarkerLayer(ProviderContainer &container, MapLayerWidget *map);
    ~LatLonMapMarkerLayer() override;
    Q_DISABLE_COPY_MOVE(LatLonMapMarkerLayer)

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;
    [[nodiscard]] bool hitTest(QPointF position) const override;
    bool tap(QPointF position) override;
    std::optional<Qt::CursorShape> hover(std::optional<QPointF> position) override;

    // The pin shown and where its parts lie, if any.
    [[nodiscard]] std::optional<LatLonMapMarker> pin() const;
    [[nodiscard]] std::optional<LatLonMapMarkerGeometry> geometry() const;
    // Whether the pin offers the add button now.
    [[nodiscard]] bool canBeEditedFlightMemo() const;

private:
    void onPinsChanged();
    void repaint();

    ProviderContainer &_container;
    QPointer<MapLayerWidget> _map;
    ProviderSubscription _pins;
    ProviderSubscription _user;
    ProviderSubscription _online;
    // Held while a pin shows.
    std::optional<ProviderSubscription> _memo;
};

} // namespace hv
