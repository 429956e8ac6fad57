/*
 * Connects the latitude/longitude pin to the map: painting, taps and the cursor all go through the
 * same layout. The layer stores neither the pin nor its geometry but derives both from the
 * providers at every call, so a button appears or goes as soon as its conditions change. Changes
 * of user, connection or memo ask the map to repaint; the memo is listened to only while there is
 * a pin.
 */
#include "ui/map/marker/lat_lon_map_marker_layer.h"

#include "common/constant/user_role.h"
#include "state/connectivity_state.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"

namespace hv {

LatLonMapMarkerLayer::LatLonMapMarkerLayer(ProviderContainer &container, MapLayerWidget *map)
    : _container(container), _map(map)
{
    _pins = _container.listen(
        latLonPinProvider, [this](const QList<LatLonMapMarker> &, const QList<LatLonMapMarker> &) { onPinsChanged(); });
    _user = _container.listen(loginUserProvider,
                              [this](const std::shared_ptr<User> &, const std::shared_ptr<User> &) { repaint(); });
    _online = _container.listen(onlineStateProvider, [this](bool, bool) { repaint(); });
    // Called once by hand, so that a pin already present at construction gets its memo
    // subscription too.
    onPinsChanged();
}

LatLonMapMarkerLayer::~LatLonMapMarkerLayer() = default;

void LatLonMapMarkerLayer::onPinsChanged()
{
    if (_container.read(latLonPinProvider).isEmpty()) {
        // Dropping the subscription ends the watch on the memo once the last pin is gone.
        _memo.reset();
    } else if (!_memo) {
        // Reached only when no subscription is held, so replacing one pin with another does not
        // subscribe twice.
        _memo = _container.listen(
            currentFlightMemoNotifierProvider,
            [this](const std::optional<ApiFlightMemo> &, const std::optional<ApiFlightMemo> &) { repaint(); });
    }
}

void LatLonMapMarkerLayer::repaint()
{
    // The QPointer turns null when the widget is destroyed, and a change arriving after that does
    // nothing.
    if (_map) {
        _map->update();
    }
}

std::optional<LatLonMapMarker> LatLonMapMarkerLayer::pin() const
{
    const QList<LatLonMapMarker> pins = _container.read(latLonPinProvider);
    // Only the last pin of the list is shown and can be tapped; with two in the list, the first is
    // ignored.
    return pins.isEmpty() ? std::nullopt : std::optional<LatLonMapMarker>(pins.constLast());
}

bool LatLonMapMarkerLayer::canBeEditedFlightMemo() const
{
    const std::shared_ptr<User> user = _container.read(loginUserProvider);
    // No user, another role or no connection settles the answer before the memo is read.
    if (!user || user->authority() != UserRole::cs || !_container.read(onlineStateProvider)) {
        return false;
    }
    // Without a memo today the pin goes without the add button.
    return _container.read(currentFlightMemoNotifierProvider).has_value();
}

std::optional<LatLonMapMarkerGeometry> LatLonMapMarkerLayer::geometry() const
{
    const std::optional<LatLonMapMarker> shown = pin();
    if (!shown) {
        return std::nullopt;
    }
    return layoutLatLonMapMarker(*shown, canBeEditedFlightMemo());
}

void LatLonMapMarkerLayer::paint(QPainter &painter, const MapPainterInformation &)
{
    const std::optional<LatLonMapMarker> shown = pin();
    if (shown) {
        paintLatLonMapMarker(painter, *shown, layoutLatLonMapMarker(*shown, canBeEditedFlightMemo()));
    }
}

bool LatLonMapMarkerLayer::hitTest(QPointF position) const
{
    const std::optional<LatLonMapMarkerGeometry> parts = geometry();
    return parts && parts->contains(position);
}

bool LatLonMapMarkerLayer::tap(QPointF position)
{
    const std::optional<LatLonMapMarker> shown = pin();
    if (!shown) {
        return false;
    }
    // Laid out anew at the tap, so an add button withdrawn since the last paint can no longer be
    // hit.
    const LatLonMapMarkerGeometry parts = layoutLatLonMapMarker(*shown, canBeEditedFlightMemo());
    // The buttons are tested before the bubble that contains them. A copy button without a handler
    // still takes the tap.
    if (parts.copyRect.contains(position)) {
        if (shown->onCopy) {
            shown->onCopy();
        }
        return true;
    }
    if (parts.addRect && parts.addRect->contains(position)) {
        AddFlightMemoButtonForMapMaker(shown->latitude, shown->longitude).press(_container, _map);
        return true;
    }
    // True on the rest of the pin or bubble, which takes the tap without acting; false elsewhere
    // leaves it to others.
    return parts.contains(position);
}

std::optional<Qt::CursorShape> LatLonMapMarkerLayer::hover(std::optional<QPointF> position)
{
    if (!position) {
        return std::nullopt;
    }
    const std::optional<LatLonMapMarkerGeometry> parts = geometry();
    if (!parts || !parts->contains(*position)) {
        return std::nullopt;
    }
    const bool onButton =
        parts->copyRect.contains(*position) || (parts->addRect && parts->addRect->contains(*position));
    // The plain arrow is a definite answer for the rest of the bubble, unlike the nullopt returned
    // away from it.
    return onButton ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

} // namespace hv
