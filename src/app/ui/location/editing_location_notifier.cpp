#include "ui/location/editing_location_notifier.h"

#include <cmath>
#include <limits>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"

namespace hv {

namespace {

using E = EditingLocationEntity;

// A decimal integer, or nothing for any other text (the empty text, a number beyond 64 bits).
std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString integerText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

// Whole seconds, cut toward zero.
std::optional<qint64> wholeSecond(const std::optional<double> &second)
{
    if (!second || !std::isfinite(*second) || std::abs(*second) >= static_cast<double>(1LL << 53)) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*second));
}

constexpr qint64 kNoUpperBound = std::numeric_limits<qint64>::max();

} // namespace

EditingLocationNotifier::EditingLocationNotifier()
    : Notifier(EditingLocationEntity()), _name(textBox(&E::locationName)), _hospital(textBox(&E::baseHospitalName)),
      _latitudeDeg(coordinateBox(&E::latitudeDeg)), _latitudeMin(coordinateBox(&E::latitudeMin)),
      _latitudeSec(coordinateBox(&E::latitudeSec)), _longitudeDeg(coordinateBox(&E::longitudeDeg)),
      _longitudeMin(coordinateBox(&E::longitudeMin)), _longitudeSec(coordinateBox(&E::longitudeSec)),
      _majorCode(textBox(&E::managementCodeMajor)), _subCode(textBox(&E::managementCodeSub)),
      _flightSpeed(flightSpeedBox()), _latitudeDegFocus(rangeNode(_latitudeDeg, &E::latitudeDeg, 20, 47)),
      _latitudeMinFocus(rangeNode(_latitudeMin, &E::latitudeMin, 0, 60)),
      _latitudeSecFocus(rangeNode(_latitudeSec, &E::latitudeSec, 0, 60)),
      _longitudeDegFocus(rangeNode(_longitudeDeg, &E::longitudeDeg, 122, 155)),
      _longitudeMinFocus(rangeNode(_longitudeMin, &E::longitudeMin, 0, 60)),
      _longitudeSecFocus(rangeNode(_longitudeSec, &E::longitudeSec, 0, 60)),
      _flightSpeedFocus(rangeNode(_flightSpeed, &E::flightSpeed, 1, kNoUpperBound))
{}

EditingLocationNotifier::~EditingLocationNotifier() = default;

TextController *EditingLocationNotifier::textBox(TextField field)
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this, [this, box, field] {
        if (state().*field == std::optional<QString>(box->text())) {
            return;
        }
        updateState(state().copyWith(field, box->text()));
    });
    return box;
}

TextController *EditingLocationNotifier::coordinateBox(NumberField field)
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this,
            [this, box, field] { updateState(state().copyWith(field, readInteger(box->text()))); });
    return box;
}

TextController *EditingLocationNotifier::flightSpeedBox()
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this, [this, box] {
        const std::optional<qint64> speed = readInteger(box->text());
        if (speed == state().flightSpeed) {
            return;
        }
        if (speed == 0) {
            // A speed never starts with 0; the box runs this again, empty.
            box->clear();
            return;
        }
        updateState(state().copyWith(&E::flightSpeed, speed));
    });
    return box;
}

FocusNode *EditingLocationNotifier::rangeNode(TextController *box, NumberField field, qint64 lowest,
                                              qint64 belowHighest)
{
    auto *node = new FocusNode(this);
    // Both the gain and the loss of the focus check the value.
    connect(node, &FocusNode::focusChanged, this, [this, box, field, lowest, belowHighest] {
        const std::optional<qint64> value = state().*field;
        if (!value || (*value >= lowest && *value < belowHighest)) {
            return;
        }
        updateState(state().copyWith(field, std::nullopt));
        box->clear();
    });
    return node;
}

void EditingLocationNotifier::updateState(EditingLocationEntity entity)
{
    entity.isReadyToSend = isReadyToSend(entity);
    setState(std::move(entity));
}

bool EditingLocationNotifier::isReadyToSend(const EditingLocationEntity &e)
{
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
    const Location empty;
    const Location &from = location ? *location : empty;
    const DegMinSec latitude = from.latitudeDms.value_or(DegMinSec());
    const DegMinSec longitude = from.longitudeDms.value_or(DegMinSec());
    const std::optional<qint64> latitudeSec = wholeSecond(latitude.second);
    const std::optional<qint64> longitudeSec = wholeSecond(longitude.second);

    // Each text runs its box's listener, as typing it would.
    _name->setText(location ? from.locationName : QString());
    _hospital->setText(from.baseHospitalName.value_or(QString()));
    _latitudeDeg->setText(integerText(latitude.degree));
    _latitudeMin->setText(integerText(latitude.minute));
    _latitudeSec->setText(integerText(latitudeSec));
    _longitudeDeg->setText(integerText(longitude.degree));
    _longitudeMin->setText(integerText(longitude.minute));
    _longitudeSec->setText(integerText(longitudeSec));
    _majorCode->setText(from.managementCodeMajor.value_or(QString()));
    _subCode->setText(from.managementCodeSub.value_or(QString()));
    _flightSpeed->setText(integerText(from.flightSpeed));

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
    setState(filled);
}

void EditingLocationNotifier::onPrefectureChanged(const Prefecture &prefecture)
{
    if (state().prefectureCode == prefecture.prefectureCode) {
        return;
    }
    updateState(state().copyWith(&E::prefectureCode, prefecture.prefectureCode));
}

void EditingLocationNotifier::disable()
{
    setState(state().copyWith(&E::isReadyToSend, false));
}

} // namespace hv
