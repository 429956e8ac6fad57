#include "ui/map/map_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

#include "common/constant/select_marker_state_type.h"
#include "common/extension/deg_min_sec_extension.h"
#include "model/entity/deg_min_sec.h"
#include "model/map/map_painter_information.h"
#include "state/detach.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/navigator.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/airspace/airspace.h"
#include "ui/map/map_caution_toast.h"
#include "ui/map/map_display_setting.h"
#include "ui/map/map_float_menu.h"
#include "ui/map/map_image.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_notification.h"
#include "ui/map/map_zoom_level_slider.h"
#include "ui/map/marker/address_map_marker.h"
#include "ui/map/marker/caution_placing_marker.h"
#include "ui/map/marker/coordinate_map_marker.h"
#include "ui/map/marker/flight_memo_map_marker.h"
#include "ui/map/marker/lat_lon_map_marker_layer.h"
#include "ui/map/marker/map_main_markers.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"
#include "ui/map/ruler/map_ruler_horizontal.h"
#include "ui/map/ruler/map_ruler_vertical.h"

using namespace Qt::StringLiterals;

namespace hv {

MapPage::MapPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _notifier(container.read(mapNotifierProvider)), _mapArea(new QWidget),
      _map(new MapLayerWidget(container, _mapArea))
{
    setObjectName(u"mapPage"_s);
    _mapArea->setObjectName(u"mapArea"_s);
    _map->addLayer(std::make_unique<MapImage>(_notifier, _map));
    _map->addLayer(std::make_unique<Airspace>(container, _map));

    // Markers with the latitude/longitude pin, the hover bubble, the caution being placed and the search
    // pins, above the tiles and the airspace zones.
    _map->addLayer(std::make_unique<MapMainMarkers>(container, _map));
    _map->addLayer(std::make_unique<LatLonMapMarkerLayer>(container, _map));
    _map->addLayer(std::make_unique<MouseHoverBubble>(container, _map));
    _map->addLayer(std::make_unique<CautionPlacingMarker>(container, _map, SelectMarkerStateType::adding));
    _map->addLayer(std::make_unique<CautionPlacingMarker>(container, _map, SelectMarkerStateType::selecting));
    _map->addLayer(std::make_unique<AddressMapMarker>(container, _map));
    _map->addLayer(std::make_unique<CoordinateMapMarker>(container, _map));
    _map->addLayer(std::make_unique<FlightMemoMapMarker>(container, _map));

    // Over the map, in this order; each places itself within the map area and hides when it is too small.
    new MapZoomLevelSlider(container, _isUsingScaleBarProvider, _mapArea);
    new MapRulerVertical(container, _mapArea);
    new MapRulerHorizontal(container, _mapArea);
    // The display settings in the top right corner, above the rulers.
    new MapDisplaySetting(container, _mapArea);
    _floatMenu =
        new MapFloatMenu([this] { _notifier->setFloatMenuOpen(true); }, [this] { _notifier->setFloatMenuOpen(false); },
                         [this] { _notifier->startSelectingCaution(); }, _mapArea);
    _toast = new MapCautionToast([this] { _notifier->finishSelectCautionMode(); }, _mapArea);

    connect(_map, &MapLayerWidget::tapped, this, &MapPage::onMapTapped);
    connect(_map, &MapLayerWidget::longPressed, this, &MapPage::showLatLonPin);
    connect(_map, &MapLayerWidget::secondaryPressed, this, &MapPage::showLatLonPin);
    connect(_map, &MapLayerWidget::hovered, this,
            [this](std::optional<QPointF> position) { _notifier->setCautionCursorPosition(position); });

    // Once the map has measured its first frame, the role stored at sign-in decides what the page offers.
    _firstFrame = _container.listen(_isFirstBuildProvider, [this](bool, bool first) {
        if (!first) {
            _container.set(map_page::userRoleProvider, _notifier->storedRole());
        }
    });
    // The side panel lies over the map area with its controls; a chosen result marks its point and lands on
    // it at zoom 13, and the search's reset and the extended menu's sync forget the searched point.
    _body = new StackMenuBar(
        container, _mapArea,
        [this](double latitude, double longitude, qint64 id) {
            _notifier->markSearchedRendezvousPoint(id);
            forceMove(latitude, longitude, 13);
        },
        [this] { _notifier->forgetSearchedRendezvousPoint(); }, [this] { _notifier->forgetSearchedRendezvousPoint(); },
        this);
    _placing.push_back(container.listen(selectCautionMarkerStateProvider,
                                        [this](const QString &, const QString &) { updatePlacing(); }));
    _placing.push_back(container.listen(_isOpenFloatMenuProvider, [this](bool, bool) { updatePlacing(); }));
    _placing.push_back(container.listen(map_page::userRoleProvider, [this](UserRole, UserRole) { updatePlacing(); }));
    _placing.push_back(container.listen(isOpeningMainPageDialogProvider, [this](bool, bool) { updatePlacing(); }));
    _placing.push_back(container.listen(_cautionCursorPositionProvider, [](QPointF, QPointF) {}));
    // A save of today's memo that did not reach the server, from the panel, the pin or a detail route.
    _placing.push_back(container.listen(flightMemoSaveFailureProvider, [this](quint64, quint64) {
        if (Navigator *navigator = Navigator::of(this)) {
            detach(ErrorDialog::show(*navigator, ErrorDialogType::error));
        }
    }));
    // Entries of a save that found the memo on the server full.
    _placing.push_back(container.listen(flightMemoFullProvider, [this](quint64, quint64) {
        MapNotification::showNotification(this, flightMemoFullNotice(), true);
    }));
    updatePlacing();
}

MapPage::~MapPage() = default;

void MapPage::updatePlacing()
{
    const auto state = selectMarkerStateTypeFrom(_container.read(selectCautionMarkerStateProvider));
    const bool selecting = state == SelectMarkerStateType::selecting;
    _body->setSelectingCautionPoint(selecting);
    _map->setSelectingCautionPoint(selecting);
    _toast->setVisible(selecting);
    _floatMenu->setVisible(state == SelectMarkerStateType::none && !_container.read(_isOpenFloatMenuProvider) &&
                           _container.read(map_page::userRoleProvider) == UserRole::cs &&
                           !_container.read(isOpeningMainPageDialogProvider));
    _floatMenu->raise();
    _toast->raise();
}

void MapPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    MapNotification::install(this, _container.clock());
    if (!std::exchange(_checked, true)) {
        // After the first frame, from the event loop.
        QMetaObject::invokeMethod(this, &MapPage::checkLocalDb, Qt::QueuedConnection);
    }
}

void MapPage::checkLocalDb()
{
    detach(_notifier->logoutUnlessLocalDbFilled());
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

void MapPage::showLatLonPin(QPointF position)
{
    const MapPainterInformation &viewport = *_map->viewport();
    const double latitude = viewport.calcLatFromOffset(position.y());
    const double longitude = viewport.calcLonFromOffset(position.x());
    const DegMinSec latitudeDms = DegMinSec::fromLatLon(latitude);
    const DegMinSec longitudeDms = DegMinSec::fromLatLon(longitude);
    const QString copyText = DegMinSecExtension::latitudeForCopyAndPaste(latitudeDms) + u", "_s +
                             DegMinSecExtension::longitudeForCopyAndPaste(longitudeDms);
    LatLonMapMarker pin;
    pin.offset = position;
    pin.text = u"北緯： "_s + DegMinSecExtension::toDisplayName(latitudeDms) + u"\n東経："_s +
               DegMinSecExtension::toDisplayName(longitudeDms);
    pin.latitude = latitude;
    pin.longitude = longitude;
    const QPointer<MapPage> self(this);
    pin.onCopy = [self, copyText] {
        if (self) {
            self->copyLatLon(copyText);
        }
    };
    _container.notifier(latLonPinProvider).set({pin});
}

void MapPage::copyLatLon(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    MapNotification::showNotification(this, u"緯度経度をコピーしました"_s, false);
}

void MapPage::onMapTapped(QPointF position)
{
    std::shared_ptr<const Caution> caution = _notifier->beginAddingCaution(position);
    if (caution) {
        detach(showAddCautionPage(std::move(caution)));
    }
}

QCoro::Task<> MapPage::showAddCautionPage(std::shared_ptr<const Caution> caution)
{
    const QPointer<MapPage> self(this);
    const std::shared_ptr<MapNotifier> notifier = _notifier;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        notifier->finishSelectCautionMode();
        co_return;
    }
    const AddModifyCautionOpener open = _container.read(addModifyCautionPageProvider);
    QCoro::Task<std::optional<DialogActionType>> form =
        open(_container, *navigator, CautionPageType::add, std::move(caution));
    const std::optional<DialogActionType> result = co_await form;
    // A logout closes every route with the form: the page is gone then, and so is the placing.
    if (!self) {
        co_return;
    }
    // The pull after a registration is the notifier's; the page waits for nothing but the form.
    detach(notifier->finishAddingCaution(result));
}

} // namespace hv
