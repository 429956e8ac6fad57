#include "ui/flight_memo/flight_memo_home_notifier.h"

#include <cmath>

#include "common/extension/distance_azimuth_extension.h"
#include "common/util/number_text.h"
#include "common/util/vincenty_inverse.h"
#include "model/entity/distance_azimuth.h"
#include "model/map/map_painter_information.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "state/provider_container.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/lat_lon_pin_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Null when today's memo cannot be made (no base, or a base without speed or position).
CurrentFlightMemoNotifier *currentMemo(ProviderContainer &container)
{
    try {
        return &container.notifier(currentFlightMemoNotifierProvider);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void openDestinationSearchResults(ProviderContainer &container)
{
    container.set(visibleWidgetProvider,
                  FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::destinationResults, .memo = {}});
}

void displayFlightMemoMarkerOnMap(ProviderContainer &container, double latitude, double longitude)
{
    if (const std::shared_ptr<MapPainterInformation> map = container.read(mapPainterInformationProvider)) {
        map->forceMove(latitude, longitude);
    }
    container.notifier(latLonPinProvider).clear();
    _setFlightMemoLatLon(container, latitude, longitude);
}

void _setFlightMemoLatLon(ProviderContainer &container, double latitude, double longitude)
{
    container.set(flightMemoLatitudeProvider, std::optional<double>(latitude));
    container.set(flightMemoLongitudeProvider, std::optional<double>(longitude));
}

void clearFlightMemoLatLon(ProviderContainer &container)
{
    container.invalidate(flightMemoLatitudeProvider);
    container.invalidate(flightMemoLongitudeProvider);
}

QString legText(const Destination &predecessor, const Destination &entry, std::optional<qint64> speedKt)
{
    DistanceAzimuth leg = vincentyInverse(predecessor.latitude, predecessor.longitude, entry.latitude, entry.longitude);
    if (std::isnan(leg.distance)) {
        leg.distance = 0;
    }
    const QString minutes =
        speedKt ? QString::number(static_cast<qint64>(std::round(
                      DistanceAzimuthExtension::flightTimeForDisplayInMin(leg, static_cast<double>(*speedKt)))))
                : u"-"_s;
    return minutes + u"分（"_s + shortestDecimalText(DistanceAzimuthExtension::nauticalMilesForDisplay(leg)) +
           u"nm / "_s + shortestDecimalText(DistanceAzimuthExtension::kilometresForDisplay(leg)) + u"km）"_s;
}

QString emptyLegText()
{
    return u"-分（-nm / -km）"_s;
}

Destination baseEntry(const Location &base)
{
    return {.rendezvousPointName = base.baseHospitalName.value_or(QString()),
            .latitude = base.latitude.value_or(0.0),
            .longitude = base.longitude.value_or(0.0)};
}

bool baseIsAddable(const Location &base)
{
    return !base.baseHospitalName.value_or(QString()).isEmpty() && base.latitude.value_or(0.0) != 0.0 &&
           base.longitude.value_or(0.0) != 0.0;
}

bool departureDiffersFromBase(const ApiFlightMemo &memo, const Location &base)
{
    return !memo.destinations.isEmpty() && memo.destinations.at(0) != baseEntry(base);
}

std::shared_ptr<Location> flightMemoBase(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    return user ? user->location() : nullptr;
}

bool flightMemoEditingAllowed(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    return user && user->authority() == UserRole::cs && container.read(onlineStateProvider);
}

std::shared_ptr<Location> FlightMemoPanelNotifier::base() const
{
    return flightMemoBase(_container);
}

void FlightMemoPanelNotifier::endPick()
{
    _container.set(editingDestinationIndexProvider, std::optional<qsizetype>());
    _container.set(visibleWidgetProvider, FlightMemoSubPage{});
}

void FlightMemoPanelNotifier::changeTab(FlightMemoMenu menu)
{
    _container.set(_flightMemoMenuStateProvider, menu);
    // The page that goes may live on until the next turn; edit mode ends with the tab all the same.
    if (_container.exists(flightMemoEditingStateProvider)) {
        _container.set(flightMemoEditingStateProvider, false);
    }
    endPick();
    if (CurrentFlightMemoNotifier *memo = currentMemo(_container)) {
        memo->canceled();
    }
}

void FlightMemoPanelNotifier::startEditing()
{
    _container.set(flightMemoEditingStateProvider, true);
}

void FlightMemoPanelNotifier::cancelEditing()
{
    _container.set(flightMemoEditingStateProvider, false);
    if (CurrentFlightMemoNotifier *memo = currentMemo(_container)) {
        memo->canceled();
    }
    endPick();
}

void FlightMemoPanelNotifier::save()
{
    if (CurrentFlightMemoNotifier *memo = currentMemo(_container)) {
        detach(memo->updateFlightMemo());
    }
    _container.set(flightMemoEditingStateProvider, false);
    endPick();
}

void FlightMemoPanelNotifier::editDeparture()
{
    CurrentFlightMemoNotifier *memo = currentMemo(_container);
    const std::shared_ptr<Location> home = base();
    if (!memo) {
        return;
    }
    if (memo->state().destinations.isEmpty() && home) {
        const Destination entry = baseEntry(*home);
        memo->updateDestinationCommon(0, entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    pickDestination(0);
}

void FlightMemoPanelNotifier::restoreDeparture()
{
    CurrentFlightMemoNotifier *memo = currentMemo(_container);
    const std::shared_ptr<Location> home = base();
    if (memo && home) {
        const Destination entry = baseEntry(*home);
        memo->updateDestinationCommon(0, entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
}

void FlightMemoPanelNotifier::addBase()
{
    CurrentFlightMemoNotifier *memo = currentMemo(_container);
    const std::shared_ptr<Location> home = base();
    if (!memo || !home) {
        return;
    }
    const Destination entry = baseEntry(*home);
    if (memo->state().destinations.isEmpty()) {
        memo->addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    memo->addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
}

void FlightMemoPanelNotifier::pickDestination(qsizetype index)
{
    _container.set(editingDestinationIndexProvider, std::optional<qsizetype>(index));
    _container.set(visibleWidgetProvider,
                   FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::destinationSearch, .memo = {}});
}

std::pair<CurrentFlightMemoNotifier *, std::optional<qsizetype>> FlightMemoPanelNotifier::takePick()
{
    // The index is read before the slot closes; the memo may have grown since the pick began, which
    // updateDestinationCommon copes with.
    const std::optional<qsizetype> index = _container.read(editingDestinationIndexProvider);
    endPick();
    CurrentFlightMemoNotifier *memo = currentMemo(_container);
    const std::shared_ptr<Location> home = base();
    if (memo && home && memo->state().destinations.isEmpty()) {
        const Destination entry = baseEntry(*home);
        memo->addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    return {memo, index};
}

void FlightMemoPanelNotifier::pickResult(const RendezvousPoint &point)
{
    // The memo holds no entry without a position: such a row is listed but cannot be picked.
    if (!point.latitude || !point.longitude) {
        return;
    }
    const auto [memo, index] = takePick();
    if (memo && index) {
        memo->updateDestination(*index, point);
    }
}

void FlightMemoPanelNotifier::pickCoordinate(const QString &name, double latitude, double longitude)
{
    const auto [memo, index] = takePick();
    if (memo && index) {
        memo->updateDestinationCommon(*index, name, latitude, longitude);
    }
}

void FlightMemoPanelNotifier::removeEntry(qsizetype index)
{
    if (CurrentFlightMemoNotifier *memo = currentMemo(_container)) {
        memo->remove(index);
    }
}

void FlightMemoPanelNotifier::updateRemark(const QString &text)
{
    CurrentFlightMemoNotifier *memo = currentMemo(_container);
    if (memo && memo->state().remarks != text) {
        memo->updateRemark(text);
    }
}

void FlightMemoPanelNotifier::closeSubPage()
{
    endPick();
}

void FlightMemoPanelNotifier::openMemoView(const FlightMemo &memo)
{
    _container.set(editingDestinationIndexProvider, std::optional<qsizetype>());
    _container.set(visibleWidgetProvider, FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::memoView, .memo = memo});
}

void FlightMemoPanelNotifier::showOnMap(double latitude, double longitude)
{
    displayFlightMemoMarkerOnMap(_container, latitude, longitude);
}

} // namespace hv
