/*
 * Keeps the state of the base form in step with its text boxes. A change of text runs the box's
 * listener, which compares it with the state and, if it differs, passes a changed copy to
 * updateState, where readiness is worked out again. The coordinate boxes do the same through
 * CoordinatePartsController, which reads and writes the state by the two callbacks it is given.
 * Filling the form and disabling it call setState directly, because there the readiness must not
 * be recomputed.
 */
#include "ui/location/editing_location_notifier.h"

#include <limits>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"

namespace hv {

namespace {

using EditingLocationE = EditingLocationEntity;

// Leaves the flight speed with a lower bound of 1 only.
constexpr qint64 kNoUpperBound = std::numeric_limits<qint64>::max();

} // namespace

// Members are initialised in the order of their declaration, and the focus node is built from
// _flightSpeed, so _flightSpeedFocus has to stay declared after it. The boxes and the coordinate
// controller get this notifier as their parent, which deletes them.
EditingLocationNotifier::EditingLocationNotifier()
    : Notifier(EditingLocationEntity()), _name(textBox(&EditingLocationE::locationName)),
      _hospital(textBox(&EditingLocationE::baseHospitalName)),
      _coordinates(new CoordinatePartsController(
          [this](Part part) { return state().*CoordinatePartsController::fieldOf<EditingLocationE>(part); },
          [this](Part part, std::optional<qint64> value) {
              updateState(state().copyWith(CoordinatePartsController::fieldOf<EditingLocationE>(part), value));
          },
          this)),
      _majorCode(textBox(&EditingLocationE::managementCodeMajor)),
      _subCode(textBox(&EditingLocationE::managementCodeSub)), _flightSpeed(flightSpeedBox()),
      _flightSpeedFocus(CoordinatePartsController::rangeNode(
          this, _flightSpeed, [this] { return state().flightSpeed; },
          [this] { updateState(state().copyWith(&EditingLocationE::flightSpeed, std::nullopt)); }, 1, kNoUpperBound))
{}

EditingLocationNotifier::~EditingLocationNotifier() = default;

// Makes a box whose text is stored as typed in the given field. Emptying the box stores an empty
// string, not an absent value, which is why isReadyToSend tests for both.
TextController *EditingLocationNotifier::textBox(TextField field)
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this, [this, box, field] {
        // An equal text changes nothing, so it must not reach updateState, which could turn a
        // disabled form ready again.
        if (state().*field == std::optional<QString>(box->text())) {
            return;
        }
        updateState(state().copyWith(field, box->text()));
    });
    return box;
}

// Like textBox, but stores the number read from the text. "120" is stored as 120, while "12a"
// reads as nothing and clears the stored speed.
TextController *EditingLocationNotifier::flightSpeedBox()
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this, [this, box] {
        const std::optional<qint64> speed = CoordinatePartsController::readInteger(box->text());
        if (speed == state().flightSpeed) {
            return;
        }
        if (speed == 0) {
            // A speed never starts with 0; the box runs this again, empty.
            box->clear();
            // The nested run has left the speed absent in the state; going on would write the 0
            // over it.
            return;
        }
        updateState(state().copyWith(&EditingLocationE::flightSpeed, speed));
    });
    return box;
}

// The way in for edits: whatever flag the entity carries is replaced by one computed from its
// fields.
void EditingLocationNotifier::updateState(EditingLocationEntity entity)
{
    entity.isReadyToSend = isReadyToSend(entity);
    setState(std::move(entity));
}

bool EditingLocationNotifier::isReadyToSend(const EditingLocationEntity &e)
{
    // Presence comes first because the tests below dereference these values. Minutes and seconds
    // are tested for presence alone, so 0 counts as filled. Degrees have an open upper end:
    // latitude 46 passes and 47 does not, longitude 154 passes and 155 does not.
    const bool complete = e.locationName && e.prefectureCode && e.baseHospitalName && e.latitudeDeg && e.latitudeMin &&
                          e.latitudeSec && e.longitudeDeg && e.longitudeMin && e.longitudeSec &&
                          e.managementCodeMajor && e.managementCodeSub && e.flightSpeed;
    if (!complete) {
        return false;
    }
    // Blanks count as content: a name or code of blanks is sent as typed.
    return !e.locationName->isEmpty() && !e.prefectureCode->isEmpty() && !e.baseHospitalName->isEmpty() &&
           *e.latitudeDeg >= 20 && *e.latitudeDeg < 47 && *e.longitudeDeg >= 122 && *e.longitudeDeg < 155 &&
           !e.managementCodeMajor->isEmpty() && !e.managementCodeSub->isEmpty() && *e.flightSpeed > 0;
}

void EditingLocationNotifier::setupEditingLocation(const std::shared_ptr<const Location> &location)
{
    // Stands in for a null base, so that the code below reads absent values without asking again.
    // `from` may refer to it, hence it has to live to the end of the method.
    const Location empty;
    const Location &from = location ? *location : empty;
    const DegMinSec latitude = from.latitudeDms.value_or(DegMinSec());
    const DegMinSec longitude = from.longitudeDms.value_or(DegMinSec());
    const std::optional<qint64> latitudeSec = CoordinatePartsController::wholeSecond(latitude.second);
    const std::optional<qint64> longitudeSec = CoordinatePartsController::wholeSecond(longitude.second);

    // Each text runs its box's listener, as typing it would.
    _name->setText(location ? from.locationName : QString());
    _hospital->setText(from.baseHospitalName.value_or(QString()));
    _coordinates->setTexts(latitude, longitude);
    _majorCode->setText(from.managementCodeMajor.value_or(QString()));
    _subCode->setText(from.managementCodeSub.value_or(QString()));
    _flightSpeed->setText(CoordinatePartsController::integerText(from.flightSpeed));

    // The state is built afresh rather than left as the listeners made it: the id and the
    // prefecture have no text box, and absent values would otherwise be stored as empty strings.
    // Without a base the entity keeps its defaults.
    EditingLocationEntity filled;
    if (location) {
        filled.locationId = from.locationId;
        filled.locationName = from.locationName;
        filled.prefectureCode = from.prefectureCode;
        filled.baseHospitalName = from.baseHospitalName;
        filled.latitudeDeg = latitude.degree;
        filled.latitudeMin = latitude.minute;
        filled.latitudeSec = latitudeSec;
        filled.longitudeDeg = longitude.degree;
        filled.longitudeMin = longitude.minute;
        filled.longitudeSec = longitudeSec;
        filled.managementCodeMajor = from.managementCodeMajor;
        filled.managementCodeSub = from.managementCodeSub;
        filled.flightSpeed = from.flightSpeed;
    }
    // Has to come after the texts, whose listeners go through updateState and may have set the
    // form ready; this replaces their result.
    setState(filled);
}

// The prefecture is chosen, not typed, so it comes in here instead of through a box. Choosing the
// same one again is no edit and leaves the readiness as it was.
void EditingLocationNotifier::onPrefectureChanged(const Prefecture &prefecture)
{
    if (state().prefectureCode == prefecture.prefectureCode) {
        return;
    }
    updateState(state().copyWith(&EditingLocationE::prefectureCode, prefecture.prefectureCode));
}

void EditingLocationNotifier::disable()
{
    // Bypasses updateState, which would find the fields still complete and set the flag again.
    setState(state().copyWith(&EditingLocationE::isReadyToSend, false));
}

} // namespace hv
