#include "ui/map/map_page.h"

#include <QMetaObject>

#include "common/constant/select_marker_state_type.h"
#include "state/detach.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/map/airspace/airspace.h"
#include "ui/map/map_display_setting.h"
#include "ui/map/map_image.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_zoom_level_slider.h"
#include "ui/map/marker/address_map_marker.h"
#include "ui/map/marker/coordinate_map_marker.h"
#include "ui/map/marker/flight_memo_map_marker.h"
#include "ui/map/marker/map_main_markers.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"
#include "ui/map/ruler/map_ruler_horizontal.h"
#include "ui/map/ruler/map_ruler_vertical.h"

using namespace Qt::StringLiterals;

namespace hv {

MapPage::MapPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _mapArea(new QWidget), _map(new MapLayerWidget(container, _mapArea))
{
    setObjectName(u"mapPage"_s);
    _mapArea->setObjectName(u"mapArea"_s);
    _map->addLayer(std::make_unique<MapImage>(_map));
    _map->addLayer(std::make_unique<Airspace>(container, _map));

    // Markers, hover bubble and search pins, above the tiles and the airspace zones. The latitude/longitude
    // pin goes right after the markers, the caution being placed after the hover bubble.
    _map->addLayer(std::make_unique<MapMainMarkers>(container, _map));
    _map->addLayer(std::make_unique<MouseHoverBubble>(container, _map));
    _map->addLayer(std::make_unique<AddressMapMarker>(container, _map));
    _map->addLayer(std::make_unique<CoordinateMapMarker>(container, _map));
    _map->addLayer(std::make_unique<FlightMemoMapMarker>(container, _map));

    // Over the map, in this order; each places itself within the map area and hides when it is too small.
    new MapZoomLevelSlider(container, _isUsingScaleBarProvider, _mapArea);
    new MapRulerVertical(container, _mapArea);
    new MapRulerHorizontal(container, _mapArea);
    // The display settings in the top right corner, above the rulers.
    new MapDisplaySetting(container, _mapArea);

    // Once the map has measured its first frame, the role stored at sign-in decides what the page offers.
    _firstFrame = _container.listen(_isFirstBuildProvider, [this](bool, bool first) {
        if (!first) {
            _container.set(map_page::userRoleProvider, _container.read(mapNotifierProvider)->storedRole());
        }
    });
    // The side panel lies over the map area with its controls; a chosen result marks its point and lands on
    // it at zoom 13, and the search's reset and the extended menu's sync forget the searched point.
    _body = new StackMenuBar(
        container, _mapArea,
        [this](double latitude, double longitude, qint64 id) {
            _container.set(searchedRendezvousPointIdProvider, std::optional<qint64>(id));
            forceMove(latitude, longitude, 13);
        },
        [this] { _container.set(searchedRendezvousPointIdProvider, std::optional<qint64>()); },
        [this] { _container.set(searchedRendezvousPointIdProvider, std::optional<qint64>()); }, this);
    _placing = container.listen(selectCautionMarkerStateProvider, [this](const QString &, const QString &state) {
        _body->setSelectingCautionPoint(selectMarkerStateTypeFrom(state) == SelectMarkerStateType::selecting);
    });
}

MapPage::~MapPage() = default;

void MapPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!std::exchange(_checked, true)) {
        // After the first frame, from the event loop.
        QMetaObject::invokeMethod(this, &MapPage::checkLocalDb, Qt::QueuedConnection);
    }
}

void MapPage::checkLocalDb()
{
    detach(_container.read(mapNotifierProvider)->logoutUnlessLocalDbFilled());
}

void MapPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The map fills the page; the controls above it place themselves within it.
    _body->setGeometry(rect());
    _map->setGeometry(rect());
}

void MapPage::forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel)
{
    _map->forceMove(latitude, longitude, forceZoomLevel);
}

} // namespace hv
