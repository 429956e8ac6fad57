#include "ui/map/map_page.h"

#include <QMetaObject>

#include "state/detach.h"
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
    : QWidget(parent), _container(container), _map(new MapLayerWidget(container, this))
{
    setObjectName(u"mapPage"_s);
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
    new MapZoomLevelSlider(container, _isUsingScaleBarProvider, this);
    new MapRulerVertical(container, this);
    new MapRulerHorizontal(container, this);
    // The display settings in the top right corner, above the rulers.
    new MapDisplaySetting(container, this);

    // Once the map has measured its first frame, the role stored at sign-in decides what the page offers.
    _firstFrame = _container.listen(_isFirstBuildProvider, [this](bool, bool first) {
        if (!first) {
            _container.set(map_page::userRoleProvider, _container.read(mapNotifierProvider)->storedRole());
        }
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
    _map->setGeometry(rect());
}

void MapPage::forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel)
{
    _map->forceMove(latitude, longitude, forceZoomLevel);
}

} // namespace hv
