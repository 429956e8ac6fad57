/*
 * Holds the actions of the flight memo panel and the helpers its widgets share. A pick is two
 * provider values that move together: the index of the entry being replaced and the sub page in
 * the slot. pickDestination() sets both, takePick() reads the index and clears both, and the pick
 * functions then write the chosen place into today's memo at that index. A listener set up with
 * the notifier ends a running pick when the entries change, since the index could then mean
 * another entry.
 */
#include "ui/flight_memo/flight_memo_home_notifier.h"

#include <cmath>

#include <QPointer>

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

// Only the slot changes; the index stays, so the pick goes on from the search to its results.
void openDestinationSearchResults(ProviderContainer &container)
{
    container.set(visibleWidgetProvider,
                  FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::destinationResults, .memo = {}});
}

void displayFlightMemoMarkerOnMap(ProviderContainer &container, double latitude, double longitude)
{
    // The map may not be there; the position is stored below all the same.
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
    // A NaN distance counts as 0. Left in, it would reach both distances and the cast of the
    // minutes to an integer, which is undefined for NaN.
    if (std::isnan(leg.distance)) {
        leg.distance = 0;
    }
    // Minutes need a speed and show "-" without one, while the distances appear either way. Halves
    // round away from zero: 10.5 minutes show as 11.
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

bool baseIsAddable(const Location &base)
{
    // A missing coordinate and 0.0 count the same, so latitude 35.5 with longitude 0.0 is not
    // addable. The name must be set and not empty.
    return !base.baseHospitalName.value_or(QString()).isEmpty() && base.latitude.value_or(0.0) != 0.0 &&
           base.longitude.value_or(0.0) != 0.0;
}

bool departureDiffersFromBase(const ApiFlightMemo &memo, const Location &base)
{
    // An empty memo has no departure of its own, so nothing differs and there is nothing to
    // restore.
    return !memo.destinations.isEmpty() && memo.destinations.at(0) != baseEntry(base);
}

std::shared_ptr<Location> flightMemoBase(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    // Null when nobody is logged in; callers check the result before using it.
    return user ? user->location() : nullptr;
}

bool flightMemoEditingAllowed(ProviderContainer &container)
{
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    return user && user->authority() == UserRole::cs && container.read(onlineStateProvider);
}

std::shared_ptr<FlightMemoPanelNotifier> flight_memo_detail::makePanelNotifier(Ref ref)
{
    // A QPointer turns null when the container is destroyed, so the listener can tell whether it
    // may still use it.
    const QPointer<ProviderContainer> container(&ref.container());
    ref.listen(currentFlightMemoNotifierProvider, [container](const std::optional<ApiFlightMemo> &prev,
                                                              const std::optional<ApiFlightMemo> &next) {
        const auto entries = [](const std::optional<ApiFlightMemo> &memo) {
            return memo ? memo->destinations : ConstList<Destination>{};
        };
        // Only the entries are compared, so a new remark leaves the pick running; a missing memo
        // and an empty one count as equal. Without a pick the slot is left alone, which keeps an
        // open memo view open.
        if (!container || entries(prev) == entries(next) || !container->read(editingDestinationIndexProvider)) {
            return;
        }
        container->set(editingDestinationIndexProvider, std::optional<qsizetype>());
        container->set(visibleWidgetProvider, FlightMemoSubPage{});
    });
    // The ref is moved away here, so the listener has to be registered before.
    return std::make_shared<FlightMemoPanelNotifier>(std::move(ref));
}

std::shared_ptr<Location> FlightMemoPanelNotifier::base() const
{
    return flightMemoBase(_ref.container());
}

CurrentFlightMemoNotifier &FlightMemoPanelNotifier::memo() const
{
    return _ref.notifier(currentFlightMemoNotifierProvider);
}

// Clears the slot whatever it shows, so closeSubPage() and changeTab() use it for an open memo
// view too.
void FlightMemoPanelNotifier::endPick()
{
    _ref.set(editingDestinationIndexProvider, std::optional<qsizetype>());
    _ref.set(visibleWidgetProvider, FlightMemoSubPage{});
}

void FlightMemoPanelNotifier::changeTab(FlightMemoMenu menu)
{
    _ref.set(_flightMemoMenuStateProvider, menu);
    // The page that goes may live on until the next turn; edit mode ends with the tab all the same.
    if (_ref.container().exists(flightMemoEditingStateProvider)) {
        _ref.set(flightMemoEditingStateProvider, false);
    }
    endPick();
    memo().canceled();
}

void FlightMemoPanelNotifier::startEditing()
{
    _ref.set(flightMemoEditingStateProvider, true);
}

void FlightMemoPanelNotifier::cancelEditing()
{
    _ref.set(flightMemoEditingStateProvider, false);
    // If this changes the entries, the listener may already end the pick; endPick() below covers
    // the case where they stay the same.
    memo().canceled();
    endPick();
}

void FlightMemoPanelNotifier::save()
{
    // The outcome is not looked at here: edit mode and the pick end whether or not the update
    // succeeds.
    detach(memo().updateFlightMemo());
    _ref.set(flightMemoEditingStateProvider, false);
    endPick();
}

void FlightMemoPanelNotifier::editDeparture()
{
    CurrentFlightMemoNotifier &today = memo();
    const std::shared_ptr<Location> home = base();
    if (!today.state()) {
        return;
    }
    // The base is stored as entry 0 before the pick starts. Done afterwards, the change of the
    // entries would make the listener end the pick just begun.
    if (today.state()->destinations.isEmpty() && home) {
        const Destination entry = baseEntry(*home);
        today.updateDestinationCommon(0, entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    pickDestination(0);
}

void FlightMemoPanelNotifier::restoreDeparture()
{
    const std::shared_ptr<Location> home = base();
    if (home) {
        const Destination entry = baseEntry(*home);
        memo().updateDestinationCommon(0, entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
}

void FlightMemoPanelNotifier::addBase()
{
    CurrentFlightMemoNotifier &today = memo();
    const std::shared_ptr<Location> home = base();
    if (!today.state() || !home) {
        return;
    }
    const Destination entry = baseEntry(*home);
    // In an empty memo the base goes in twice, as departure and as destination: [] becomes [base,
    // base], while [base, A] becomes [base, A, base].
    if (today.state()->destinations.isEmpty()) {
        today.addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    today.addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
}

// The index may be one past the last entry, which is how the empty row asks for a new one. A pick
// already running is replaced.
void FlightMemoPanelNotifier::pickDestination(qsizetype index)
{
    _ref.set(editingDestinationIndexProvider, std::optional<qsizetype>(index));
    _ref.set(visibleWidgetProvider, FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::destinationSearch, .memo = {}});
}

std::optional<qsizetype> FlightMemoPanelNotifier::takePick()
{
    // The index is read before the slot closes; a change of the entries since the pick began has ended it.
    const std::optional<qsizetype> index = _ref.read(editingDestinationIndexProvider);
    endPick();
    CurrentFlightMemoNotifier &today = memo();
    const std::shared_ptr<Location> home = base();
    // A pick from the empty row of an empty memo has index 1. Adding the base as entry 0 first
    // makes 1 the next free place for the caller's write. Without a pick nothing is added.
    if (index && home && today.state() && today.state()->destinations.isEmpty()) {
        const Destination entry = baseEntry(*home);
        today.addDestinationToLastCommon(entry.rendezvousPointName, entry.latitude, entry.longitude);
    }
    return index;
}

void FlightMemoPanelNotifier::pickResult(const RendezvousPoint &point)
{
    // The memo holds no entry without a position: such a row is listed but cannot be picked.
    if (!point.latitude || !point.longitude) {
        return;
    }
    // The position was checked before takePick(), so a row that cannot be picked leaves the search
    // open. An empty index means the pick has ended, and the point is dropped.
    if (const std::optional<qsizetype> index = takePick()) {
        memo().updateDestination(*index, point);
    }
}

void FlightMemoPanelNotifier::pickCoordinate(const QString &name, double latitude, double longitude)
{
    if (const std::optional<qsizetype> index = takePick()) {
        memo().updateDestinationCommon(*index, name, latitude, longitude);
    }
}

bool FlightMemoPanelNotifier::removeEntry(qsizetype index, const Destination &entry)
{
    return memo().removeIfUnchanged(index, entry);
}

void FlightMemoPanelNotifier::updateRemark(const QString &text)
{
    CurrentFlightMemoNotifier &today = memo();
    // The page may hand over the same text more than once, so equal text is not written again.
    if (today.state() && today.state()->remarks != text) {
        today.updateRemark(text);
    }
}

void FlightMemoPanelNotifier::closeSubPage()
{
    endPick();
}

void FlightMemoPanelNotifier::openMemoView(const FlightMemo &memo)
{
    // Only the index is cleared, not the slot as endPick() would, so the slot goes straight to the
    // memo view.
    _ref.set(editingDestinationIndexProvider, std::optional<qsizetype>());
    _ref.set(visibleWidgetProvider, FlightMemoSubPage{.kind = FlightMemoSubPage::Kind::memoView, .memo = memo});
}

void FlightMemoPanelNotifier::showOnMap(double latitude, double longitude)
{
    displayFlightMemoMarkerOnMap(_ref.container(), latitude, longitude);
}

} // namespace hv
