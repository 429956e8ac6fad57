/*
 * Computes which markers a viewport shows, where they lie and which one a position hits. A build
 * appends items in paint order, and findVisible then keeps the indices of those reaching the map
 * area; hit testing walks the same indices backwards, so the marker drawn on top is hit first. A
 * pan shifts the finished items instead of laying them out again, and refuses when the result
 * could differ from a build. Items refer to their records by index, so a scene is only meaningful
 * together with the input it was built from.
 */
#include "ui/map/marker/map_main_markers_scene.h"

#include "common/constant/user_role.h"
#include "model/entity/user.h"
#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"

namespace hv {

namespace {

// Degrees to either side of the centre: a centre latitude of 35 takes points between 34.8 and
// 35.2.
constexpr double kLatitudeWindow = 0.2;
constexpr double kLongitudeWindow = 0.3;
constexpr qreal kMapMainMarkersSceneTextSize = 13;
constexpr qreal kMapMainMarkersSceneBubbleHeight = 45;
// For the selected and the searched point, which get larger text and a taller bubble than the 13
// and 45 of the others.
constexpr qreal kSelectedTextSize = 17;
constexpr qreal kSelectedBubbleHeight = 49;

// Building and panning must share this test, or a pan could keep a set of points that a build
// would not choose.
bool inWindow(const RendezvousPointMarkerSource &point, double centerLat, double centerLon)
{
    return point.hasPosition && point.latitude > centerLat - kLatitudeWindow &&
           point.latitude < centerLat + kLatitudeWindow && point.longitude > centerLon - kLongitudeWindow &&
           point.longitude < centerLon + kLongitudeWindow;
}

// The items whose paint reaches the map area.
void findVisible(MapMainMarkersScene &scene, const MapPainterInformation &viewport)
{
    // A pan calls this on a scene that already has indices.
    scene.visible.clear();
    const QRectF area(0, 0, viewport.displayWidth(), viewport.displayHeight());
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        // An item left out here is neither painted nor hit, since itemAt looks only at the visible
        // ones.
        if (scene.items[i].geometry.paintBounds().intersects(area)) {
            scene.visible.push_back(static_cast<int>(i));
        }
    }
}

bool sameId(const std::optional<qint64> &id, const std::optional<qint64> &other)
{
    // Two empty ids do not match, unlike with the comparison of optionals: otherwise every point
    // without an id would look selected while nothing is selected.
    return id && other && *id == *other;
}

} // namespace

std::optional<RendezvousPointBaseFilter> rendezvousPointBaseFilter(const User *user, bool relatedBaseOnly,
                                                                   const LocationGroupList *groups)
{
    const UserRole role = userRoleFrom(user != nullptr ? QStringView(user->role) : QStringView());
    if (!relatedBaseOnly || (role != UserRole::general && role != UserRole::cs)) {
        // No filter admits every base, unlike the empty filter returned below, which admits none.
        return std::nullopt;
    }
    RendezvousPointBaseFilter filter;
    if (groups == nullptr || user == nullptr || !user->accountAttribute ||
        !user->accountAttribute->rendezvousPointDisplayGroup) {
        // Still a filter, though it admits nothing. MapMainMarkers relies on this when it passes
        // null groups just to learn whether the filter applies and the groups must be read.
        return filter;
    }
    const QString &name = user->accountAttribute->rendezvousPointDisplayGroup->locationGroupName;
    for (const std::shared_ptr<LocationGroup> &group : *groups) {
        if (!group || group->locationGroupName != name) {
            continue;
        }
        if (group->embeddedLocation) {
            for (const EmbeddedLocation &location : *group->embeddedLocation) {
                if (location.locationName) {
                    filter.names.insert(*location.locationName);
                } else {
                    filter.unnamed = true;
                }
            }
        }
        // Later groups of the same name add nothing, even when this one has no bases.
        break;
    }
    return filter;
}

const MapMarkerItem *MapMainMarkersScene::itemAt(QPointF position) const
{
    // From the top down. The pointer returned leads into items, so it does not survive a rebuild
    // of the scene.
    for (auto index = visible.rbegin(); index != visible.rend(); ++index) {
        const MapMarkerItem &item = items[static_cast<std::size_t>(*index)];
        if (item.geometry.contains(position)) {
            return &item;
        }
    }
    return nullptr;
}

MapMainMarkersScene buildMapMainMarkersScene(const MapMainMarkersInput &input, const MapPainterInformation &viewport,
                                             const MapMarkerTextMeasure &measure)
{
    MapMainMarkersScene scene;
    const int zoomLevel = viewport.zoomLevel();
    if (zoomLevel < 12) {
        return scene;
    }
    const auto add = [&](MapMarkerItem::Kind kind, int source, MapMarker marker) {
        // Laid out before the marker is moved into the item on the next line.
        MapMarkerGeometry geometry = layoutMapMarker(marker, zoomLevel, measure);
        scene.items.push_back({kind, source, std::move(marker), geometry});
    };

    // Added before the points and therefore drawn beneath them. No window limits them, which is
    // why a pan need not check them.
    if (zoomLevel >= 13 && input.showCautions && input.cautions) {
        const CautionMarkerSources &cautions = *input.cautions;
        for (std::size_t i = 0; i < cautions.size(); ++i) {
            const CautionMarkerSource &caution = cautions[i];
            add(MapMarkerItem::Kind::caution, static_cast<int>(i),
                {.imagePath = kCautionPinImage.toString(),
                 .offset = viewport.calcPinOffsetFromLatLon(caution.latitude, caution.longitude),
                 .isHiddenBubble = !input.showBubbles,
                 .text = caution.text,
                 .bubbleColor = AppStyle::kMapBubble,
                 .bubbleTextSize = kMapMainMarkersSceneTextSize,
                 .bubbleHeight = kMapMainMarkersSceneBubbleHeight});
        }
    }

    if (input.rendezvousPoints) {
        const RendezvousPointMarkerSources &points = *input.rendezvousPoints;
        const double centerLat = viewport.centerLat();
        const double centerLon = viewport.centerLon();
        const QString image = kRendezvousPointPinImage.toString();
        const auto addPoint = [&](std::size_t i) {
            const RendezvousPointMarkerSource &point = points[i];
            // These tests hold for the selected and searched points as well: neither is shown when
            // it is suspended under validOnly or outside the filter.
            if (!inWindow(point, centerLat, centerLon) || (input.validOnly && point.suspended) ||
                (input.baseFilter && !input.baseFilter->allows(point.locationName))) {
                return;
            }
            const bool selected = sameId(point.id, input.selectedId) || sameId(point.id, input.searchedId);
            add(MapMarkerItem::Kind::rendezvousPoint, static_cast<int>(i),
                {.imagePath = image,
                 .offset = viewport.calcPinOffsetFromLatLon(point.latitude, point.longitude),
                 .isHiddenBubble = !input.showBubbles,
                 .isSelected = selected,
                 .text = point.label,
                 .bubbleColor = point.bubbleColor,
                 .bubbleTextSize = selected ? kSelectedTextSize : kMapMainMarkersSceneTextSize,
                 .bubbleHeight = selected ? kSelectedBubbleHeight : kMapMainMarkersSceneBubbleHeight});
        };
        // The searched point, when listed, goes last so that it is drawn above the others.
        std::optional<std::size_t> searched;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Only the first point with the searched id is held back: ids 4, 7, 9 with 7 searched
            // are added as 4, 9, 7. A duplicate keeps its place in the list but still gets the
            // selected look.
            if (!searched && sameId(points[i].id, input.searchedId)) {
                searched = i;
                continue;
            }
            addPoint(i);
        }
        if (searched) {
            addPoint(*searched);
        }
    }

    findVisible(scene, viewport);
    return scene;
}

bool panMapMainMarkersScene(MapMainMarkersScene &scene, const MapMainMarkersInput &input,
                            const MapPainterInformation &from, const MapPainterInformation &to)
{
    // Any of these can change the layout or the placing of the markers in more than one common
    // shift.
    if (from.zoomLevel() != to.zoomLevel() || from.displayScale() != to.displayScale() ||
        from.displayWidth() != to.displayWidth() || from.displayHeight() != to.displayHeight()) {
        return false;
    }
    if (input.rendezvousPoints) {
        for (const RendezvousPointMarkerSource &point : *input.rendezvousPoints) {
            // With the centre latitude going from 35.0 to 35.1, a point at 35.25 enters the
            // window, as its upper edge moves from 35.2 to 35.3, so a build is needed. Points the
            // other filters drop are compared too, which at worst costs an unneeded build.
            if (inWindow(point, from.centerLat(), from.centerLon()) !=
                inWindow(point, to.centerLat(), to.centerLon())) {
                return false;
            }
        }
    }
    // Every point lies the same whole number of world pixels, at the same scale, further from the centre.
    const QPointF delta = to.calcPinOffsetFromLatLon(from.centerLat(), from.centerLon()) -
                          from.calcPinOffsetFromLatLon(from.centerLat(), from.centerLon());
    // The position is held both in the marker's offset and in the laid-out rectangles, so all must
    // move by the same delta or painting and hits would drift apart. If the old centre goes from
    // offset 0 to -40 across, each item moves by -40.
    for (MapMarkerItem &item : scene.items) {
        item.marker.offset += delta;
        item.geometry.pinRect.translate(delta);
        if (item.geometry.bubbleRect) {
            item.geometry.bubbleRect->translate(delta);
        }
    }
    // Markers may have entered or left the map area, although the items and their order are the
    // same.
    findVisible(scene, to);
    return true;
}

} // namespace hv
