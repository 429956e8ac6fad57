#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "ui/map/map_layer.h"
#include "ui/map/marker/map_main_markers_scene.h"
#include "ui/map/marker/map_marker_plane.h"

namespace hv {

class MapLayerWidget;
class MapMainMarkersNotifier;

// The marker layer of the map: the stored cautions and rendezvous points as pins with speech bubbles, dots at
// zoom level 12 with the hover bubble of the dot under the pointer, and their taps, which select and open the
// detail. It listens to what it draws from and rebuilds its scene lazily, at most once per paint (or when a
// tap or the pointer needs it); only the markers reaching the map area are painted. It paints the map's plane:
// while the map pans, the markers are painted into the map's plane picture, and a new scene tells the areas it
// changes there (MapMarkerPlane).
// What a tap writes is the rule of MapMainMarkersNotifier; the layer then opens the detail.
class MapMainMarkers final : public MapLayer
{
public:
    MapMainMarkers(ProviderContainer &container, MapLayerWidget *map);
    ~MapMainMarkers() override;
    Q_DISABLE_COPY_MOVE(MapMainMarkers)

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;
    void viewportChanged() override;
    [[nodiscard]] bool paintsPlane() const override { return true; }
    MapPlaneChange preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane) override;
    void paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                    const MapPainterInformation &viewport) override;
    bool tap(QPointF position) override;
    std::optional<Qt::CursorShape> hover(std::optional<QPointF> position) override;
    void wheel(QPointF position) override;

    // The scene of the current inputs, rebuilt first when something changed.
    const MapMainMarkersScene &scene();
    // How many times the scene was brought up to date (built, or moved by a pan).
    [[nodiscard]] int sceneBuilds() const { return _sceneBuilds; }

private:
    template <class P>
    void rebuildOn(const P &provider);
    void markDirty();
    void ensureScene();
    MapMainMarkersInput gatherInput();
    // The hover bubble of the dot under the pointer, or none; the cursor when a marker is under it.
    std::optional<Qt::CursorShape> updateHover();
    void tapRendezvousPoint(const MapMarkerItem &item);
    void tapCaution(const MapMarkerItem &item);
    // Who the item stands for, the same through rebuilds of one list.
    [[nodiscard]] const void *identity(const MapMarkerItem &item) const;

    ProviderContainer &_container;
    std::shared_ptr<MapMainMarkersNotifier> _notifier;
    QPointer<MapLayerWidget> _map;
    std::shared_ptr<MapPainterInformation> _viewport;
    std::vector<ProviderSubscription> _subscriptions;
    // Held only while the display-group filter applies.
    std::optional<ProviderSubscription> _groups;
    MapMainMarkersInput _input;
    MapMainMarkersScene _scene;
    // The viewport the scene is for, and whether it was built since the plane last looked at it (else a pan
    // only moved it).
    std::optional<MapPainterInformation> _sceneViewport;
    bool _builtSincePlane = true;
    // The markers on the map's plane.
    MapMarkerPlane _plane;
    bool _dirty = true;
    int _sceneBuilds = 0;
    std::optional<QPointF> _pointer;
    // The cursor for the pointer's place in the last scene looked at.
    std::optional<Qt::CursorShape> _cursor;
    // The dot whose bubble a wheel turn hid until the pointer leaves it.
    const void *_wheelHiddenDot = nullptr;
};

} // namespace hv
