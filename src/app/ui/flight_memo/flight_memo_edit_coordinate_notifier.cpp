/*
 * Holds the six coordinate parts and the flags of the coordinate page and turns them into a
 * decimal point. Each user action edits the parts, checks them, or both, and the check decides
 * whether the buttons are offered. Searching sends the checked point to the map, registering sends
 * it to the panel's notifier. Until the user edits something, fill() supplies the parts from the
 * user's base or the picked entry.
 */
#include "ui/flight_memo/flight_memo_edit_coordinate_notifier.h"

#include "common/extension/deg_min_sec_extension.h"
#include "state/provider_container.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

FlightMemoEditCoordinateNotifier::FlightMemoEditCoordinateNotifier(Ref ref)
    : CoordinateEntryNotifier({}), _ref(std::move(ref))
{}

FlightMemoEditCoordinateNotifier::~FlightMemoEditCoordinateNotifier() = default;

void FlightMemoEditCoordinateNotifier::setEdited(bool edited)
{
    // The state is copied, changed and set as a whole, so updateShouldNotify() can compare the old
    // with the new.
    FlightMemoEditCoordinateState next = state();
    next.isEditedD = edited;
    setState(std::move(next));
}

void FlightMemoEditCoordinateNotifier::setEnabled(bool enabled)
{
    FlightMemoEditCoordinateState next = state();
    next.enableSearchInCoordinateForFlight = enabled;
    setState(std::move(next));
}

void FlightMemoEditCoordinateNotifier::choose(CoordinateField field, const QString &item)
{
    // Replaced before the check, which has to see the new item. The edited flag then keeps fill()
    // from overwriting the choice.
    replaceField(field, item);
    verifySearchValuesForFlight();
    setEdited(true);
}

void FlightMemoEditCoordinateNotifier::touch()
{
    verifySearchValuesForFlight();
    setEdited(true);
}

void FlightMemoEditCoordinateNotifier::check()
{
    // Unlike touch(), this leaves isEditedD alone, so a check by itself does not stop the filling.
    verifySearchValuesForFlight();
}

std::optional<std::pair<DegMinSec, DegMinSec>> FlightMemoEditCoordinateNotifier::verifySearchValuesForFlight()
{
    // applyCheck() may change the texts as well as judge them, so read the parts only after it.
    const CoordinateCheck checked = applyCheck();
    setEnabled(checked.latLon.has_value());
    return checked.latLon;
}

void FlightMemoEditCoordinateNotifier::search()
{
    // Checks again instead of going by the flag, which is also true at the start, after a reset
    // and after a finished name, whatever the parts hold.
    if (const std::optional<std::pair<DegMinSec, DegMinSec>> latLon = verifySearchValuesForFlight()) {
        displayFlightMemoMarkerOnMap(_ref.container(), DegMinSecExtension::decimalLatLon(latLon->first),
                                     DegMinSecExtension::decimalLatLon(latLon->second));
    }
}

void FlightMemoEditCoordinateNotifier::reset()
{
    // Lowered before the parts are emptied: the rebuild that follows then lets fill() put in the
    // default degrees, or the picked entry's point, again.
    setEdited(false);
    resetSearchValuesForFlight();
}

void FlightMemoEditCoordinateNotifier::resetSearchValuesForFlight()
{
    replaceFields({kCoordinateFields.begin(), kCoordinateFields.end()}, QString());
    _ref.set(shouldClearPointName, true);
    // Offered although the parts are empty, since both actions check before they use them.
    setEnabled(true);
    clearFlightMemoLatLon(_ref.container());
}

void FlightMemoEditCoordinateNotifier::setTextEditMode(bool on)
{
    FlightMemoEditCoordinateState next = state();
    next.isTextEditModeForFlight = on;
    setState(std::move(next));
}

void FlightMemoEditCoordinateNotifier::pointNameEditingComplete()
{
    // Can only switch the buttons on. Degrees 35 and 139 are enough, even with minutes and seconds
    // empty.
    if (!text(CoordinateField::latitudeDegree).isEmpty() && !text(CoordinateField::longitudeDegree).isEmpty()) {
        setEnabled(true);
    }
    setEdited(true);
}

bool FlightMemoEditCoordinateNotifier::registerEntry(const QString &name)
{
    const std::optional<std::pair<DegMinSec, DegMinSec>> latLon = verifySearchValuesForFlight();
    if (!latLon) {
        return false;
    }
    // Worked out into locals before the hand-over; 35 degrees 30 minutes become 35 + 30/60 = 35.5.
    const double latitude = DegMinSecExtension::decimalLatLon(latLon->first);
    const double longitude = DegMinSecExtension::decimalLatLon(latLon->second);
    ProviderContainer &container = _ref.container();
    // Ending the pick disposes this notifier: nothing of it is used after this call.
    container.read(flightMemoPanelNotifierProvider)
        ->pickCoordinate(name.isEmpty() ? u"(座標指定)"_s : name, latitude, longitude);
    return true;
}

std::optional<Destination> FlightMemoEditCoordinateNotifier::pickedEntry() const
{
    const std::optional<qsizetype> index = _ref.read(editingDestinationIndexProvider);
    if (!index) {
        return std::nullopt;
    }
    // Without a memo today every pick is a new entry.
    const std::optional<ApiFlightMemo> memo = _ref.read(currentFlightMemoNotifierProvider);
    // With two destinations, index 1 gives the second one, while index 2 is past the end and means
    // a new entry.
    if (memo && *index >= 0 && *index < memo->destinations.size()) {
        return memo->destinations.at(*index);
    }
    return std::nullopt;
}

void FlightMemoEditCoordinateNotifier::fill()
{
    if (state().isEditedD) {
        return;
    }
    if (text(CoordinateField::latitudeDegree).isEmpty()) {
        const std::shared_ptr<User> user = _ref.read(loginUserProvider);
        // A missing user, base or position all end in the fallback degree, so both degree fields
        // get a text.
        const std::shared_ptr<Location> base = user ? user->location() : nullptr;
        editField(CoordinateField::latitudeDegree, defaultDegreeText(base ? base->latitudeDms : std::nullopt, 37));
        editField(CoordinateField::longitudeDegree, defaultDegreeText(base ? base->longitudeDms : std::nullopt, 139));
    }
    // Runs after the defaults so that the entry wins: a latitude of 35.5 fills in 35, 30 and 0.
    // editField() counts no replacement, so filling during a build does not ask for another build.
    if (const std::optional<Destination> entry = pickedEntry()) {
        const DegMinSecTexts latitude = DegMinSecExtension::displayEachValue(DegMinSec::fromLatLon(entry->latitude));
        const DegMinSecTexts longitude = DegMinSecExtension::displayEachValue(DegMinSec::fromLatLon(entry->longitude));
        editField(CoordinateField::latitudeDegree, latitude.degree);
        editField(CoordinateField::latitudeMinute, latitude.minute);
        editField(CoordinateField::latitudeSecond, latitude.second);
        editField(CoordinateField::longitudeDegree, longitude.degree);
        editField(CoordinateField::longitudeMinute, longitude.minute);
        editField(CoordinateField::longitudeSecond, longitude.second);
    }
}

QString FlightMemoEditCoordinateNotifier::initialName() const
{
    const std::optional<Destination> entry = pickedEntry();
    return entry ? entry->rendezvousPointName : QString();
}

} // namespace hv
