#include "ui/map/marker/map_main_markers.h"

#include <utility>

#include <QPainter>

#include "model/entity/user.h"
#include "model/map/map_painter_information.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"
#include "ui/map/map_provider.h"
#include "ui/map/marker/map_main_markers_notifier.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/map_rp_circle.h"
#include "ui/map/marker/marker_detail_opener.h"

namespace hv {

MapMainMarkers::MapMainMarkers(ProviderContainer &container, MapLayerWidget *map)
    : _container(container), _notifier(container.read(mapMainMarkersNotifierProvider)), _map(map),
      _viewport(map->viewport())
{
    rebuildOn(rendezvousPointMarkerSourcesProvider);
    rebuildOn(cautionMarkerSourcesProvider);
    rebuildOn(isShowCautionMarkerProvider);
    rebuildOn(isShowValidRpOnlyMarkerProvider);
    rebuildOn(isShowRpRelatedBaseOnlyMarkerProvider);
    rebuildOn(isShowSpeechBubbleOfPinProvider);
    rebuildOn(searchedRendezvousPointIdProvider);
    rebuildOn(selectedRendezvousPointIdProvider);
    rebuildOn(loginUserProvider);
}

MapMainMarkers::~MapMainMarkers()
{
    // The hover bubble lives for the run; it must not outlive the map that showed it.
    try {
        _container.set(mouseHoverBubbleInfoProvider, MouseHoverBubbleInfo{});
    } catch (const ProviderDisposedError &) { // the container is going first: nothing is left to show it
    }
}

template <class P>
void MapMainMarkers::rebuildOn(const P &provider)
{
    _subscriptions.push_back(_container.listen(provider, [this](const auto &, const auto &) { markDirty(); }));
}

void MapMainMarkers::markDirty()
{
    _dirty = true;
    if (_map) {
        _map->update();
    }
}

void MapMainMarkers::viewportChanged()
{
    markDirty();
}

MapMainMarkersInput MapMainMarkers::gatherInput()
{
    MapMainMarkersInput input;
    input.rendezvousPoints = _container.read(rendezvousPointMarkerSourcesProvider);
    input.cautions = _container.read(cautionMarkerSourcesProvider);
    input.showCautions = _container.read(isShowCautionMarkerProvider);
    input.validOnly = _container.read(isShowValidRpOnlyMarkerProvider);
    input.showBubbles = _container.read(isShowSpeechBubbleOfPinProvider);
    input.searchedId = _container.read(searchedRendezvousPointIdProvider);
    input.selectedId = _container.read(selectedRendezvousPointIdProvider);

    // The groups are read only while the display-group filter applies. The user's attribute is completed in
    // place without notice, so it is read afresh on every build.
    const std::shared_ptr<User> user = _container.read(loginUserProvider);
    const bool relatedBaseOnly = _container.read(isShowRpRelatedBaseOnlyMarkerProvider);
    const bool filtered = rendezvousPointBaseFilter(user.get(), relatedBaseOnly, nullptr).has_value();
    std::shared_ptr<const LocationGroupList> groups;
    if (filtered) {
        if (!_groups) {
            _groups =
                _container.listen(markerLocationGroupsProvider, [this](const auto &, const auto &) { markDirty(); });
        }
        groups = _container.read(markerLocationGroupsProvider);
    } else {
        _groups.reset();
    }
    input.baseFilter = rendezvousPointBaseFilter(user.get(), relatedBaseOnly, groups.get());
    return input;
}

void MapMainMarkers::ensureScene()
{
    if (!_dirty) {
        return;
    }
    // Cleared first: a change heard while gathering the inputs asks for the next build.
    _dirty = false;
    MapMainMarkersInput input = gatherInput();
    // A pan of the same inputs only moves the markers.
    if (!(input == _input && _sceneViewport && panMapMainMarkersScene(_scene, _input, *_sceneViewport, *_viewport))) {
        _input = std::move(input);
        _scene = buildMapMainMarkersScene(_input, *_viewport, MapMarkerPainter::shared().measure());
        _builtSincePlane = true;
    }
    _sceneViewport = *_viewport;
    ++_sceneBuilds;
    // A dot that moved away from under a still pointer, or one that came under it, changes the bubble.
    updateHover();
}

const MapMainMarkersScene &MapMainMarkers::scene()
{
    ensureScene();
    return _scene;
}

void MapMainMarkers::paint(QPainter &painter, const MapPainterInformation &viewport)
{
    Q_UNUSED(viewport);
    ensureScene();
    MapMarkerPainter &markerPainter = MapMarkerPainter::shared();
    markerPainter.beginFrame();
    for (const int index : _scene.visible) {
        const MapMarkerItem &item = _scene.items[static_cast<std::size_t>(index)];
        markerPainter.paint(painter, item.marker, item.geometry);
    }
}

MapPlaneChange MapMainMarkers::preparePlane(const MapPainterInformation &viewport, const std::optional<MapPlane> &plane)
{
    Q_UNUSED(viewport);
    ensureScene();
    MapMarkerPainter::shared().beginFrame();
    const bool onlyMoved = !std::exchange(_builtSincePlane, false);
    return _plane.prepare(_scene, plane, onlyMoved);
}

void MapMainMarkers::paintPlane(QPainter &painter, const QRectF &area, const MapPlane &plane,
                                const MapPainterInformation &viewport)
{
    Q_UNUSED(viewport);
    MapMarkerPlane::paint(painter, area, plane, _scene, MapMarkerPainter::shared());
}

const void *MapMainMarkers::identity(const MapMarkerItem &item) const
{
    const auto index = static_cast<std::size_t>(item.source);
    if (item.kind == MapMarkerItem::Kind::rendezvousPoint) {
        return (*_input.rendezvousPoints)[index].point.get();
    }
    return (*_input.cautions)[index].caution.get();
}

std::optional<Qt::CursorShape> MapMainMarkers::updateHover()
{
    const MapMarkerItem *item = _pointer ? _scene.itemAt(*_pointer) : nullptr;
    const bool onDot = item != nullptr && item->geometry.shape == MapMarkerGeometry::Shape::dot;
    MouseHoverBubbleInfo info;
    if (!onDot) {
        _wheelHiddenDot = nullptr;
    } else if (identity(*item) != _wheelHiddenDot) {
        _wheelHiddenDot = nullptr;
        info = MapRpCircle::hoverInfo(item->marker);
    }
    _container.set(mouseHoverBubbleInfoProvider, info);
    _cursor.reset();
    if (item != nullptr) {
        _cursor = onDot ? Qt::PointingHandCursor : Qt::ArrowCursor;
    }
    return _cursor;
}

std::optional<Qt::CursorShape> MapMainMarkers::hover(std::optional<QPointF> position)
{
    _pointer = position;
    if (position && _dirty) {
        // Pointer moves may come faster than frames (a drag makes each one dirty): the next paint builds the
        // scene and looks under the pointer again.
        return _cursor;
    }
    return updateHover();
}

void MapMainMarkers::wheel(QPointF position)
{
    // The scene as painted: the dot the user sees under the pointer.
    const MapMarkerItem *item = _scene.itemAt(position);
    if (item != nullptr && item->geometry.shape == MapMarkerGeometry::Shape::dot) {
        _wheelHiddenDot = identity(*item);
        _container.set(mouseHoverBubbleInfoProvider, MouseHoverBubbleInfo{});
    }
}

bool MapMainMarkers::tap(QPointF position)
{
    ensureScene();
    const MapMarkerItem *item = _scene.itemAt(position);
    if (item == nullptr) {
        return false;
    }
    // The item goes with the next build, which a change of the providers below may start.
    const MapMarkerItem tapped = *item;
    if (tapped.kind == MapMarkerItem::Kind::rendezvousPoint) {
        tapRendezvousPoint(tapped);
    } else {
        tapCaution(tapped);
    }
    return true;
}

void MapMainMarkers::tapRendezvousPoint(const MapMarkerItem &item)
{
    const RendezvousPointMarkerSource source = (*_input.rendezvousPoints)[static_cast<std::size_t>(item.source)];
    _notifier->tapRendezvousPoint(source.id);
    const std::shared_ptr<MarkerDetailOpener> opener = _container.read(markerDetailOpenerProvider);
    opener->openRendezvousPoint(_map, _container, source.point);
}

void MapMainMarkers::tapCaution(const MapMarkerItem &item)
{
    const std::shared_ptr<Caution> caution = (*_input.cautions)[static_cast<std::size_t>(item.source)].caution;
    _notifier->tapCaution();
    const std::shared_ptr<MarkerDetailOpener> opener = _container.read(markerDetailOpenerProvider);
    opener->openCaution(_map, _container, caution);
}

} // namespace hv
