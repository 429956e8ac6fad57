/*
 * Checks the degree, minute and second texts of the coordinate search and moves the map and its
 * pin to the resulting point. Choosing, touching, checking and searching all go through verify,
 * which applies the check to the fields, publishes whether a search is possible and returns the
 * point if both degrees are valid. The texts belong to the base class, while the searched point
 * and the view's flags live in providers shared with the rest of the application.
 */
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"

#include <algorithm>
#include <limits>

#include <QTimer>

#include "common/extension/deg_min_sec_extension.h"
#include "common/extension/num_extension.h"
#include "common/util/number_text.h"
#include "model/map/map_painter_information.h"
#include "state/form/text_controller.h"
#include "state/session_state_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/map/lat_lon_pin_notifier.h"

namespace hv {

namespace {

// A whole number read from a part: empty text and text that is not a number count as 0; digits beyond the
// 64-bit range count as a number out of every range.
qint64 partValue(const QString &text)
{
    // Needed ahead of the digit test below, because all_of is true for empty text and would turn
    // an empty part into the maximum.
    if (text.isEmpty()) {
        return 0;
    }
    if (const std::optional<qint64> value = parseDecimalInt64(text)) {
        return *value;
    }
    // Twenty nines do not fit in 64 bits and become the maximum, which the range checks turn down;
    // returning 0 would let an absurd entry pass as a plain zero.
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digitsOnly ? std::numeric_limits<qint64>::max() : 0;
}

// Brings a minute or second to a common form: "5" becomes "05", "007" becomes "7" and "000"
// becomes empty, which later reads as 0. Empty text stays empty, so an untouched field is not
// filled with zeros.
QString normalisedMinOrSec(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    if (text.size() <= 2) {
        return text.rightJustified(2, u'0');
    }
    qsizetype zeros = 0;
    while (zeros < text.size() && text.at(zeros) == u'0') {
        ++zeros;
    }
    return text.mid(zeros);
}

} // namespace

// Works on a copy of the texts, normalising minutes and seconds before any number is read; degrees
// stay as typed. A part out of range has its text emptied and its field listed in cleared. A bad
// degree leaves no point, but a bad minute or second counts as 0: degree 35, a rejected minute and
// second "5" give 35 degrees, 0 minutes, 5 seconds.
CoordinateCheck verifySearchValues(const CoordinateTexts &texts)
{
    CoordinateCheck check{texts, {}, std::nullopt};
    for (const CoordinateField field : kCoordinateFields) {
        if (field != CoordinateField::latitudeDegree && field != CoordinateField::longitudeDegree) {
            check.texts[fieldIndex(field)] = normalisedMinOrSec(texts[fieldIndex(field)]);
        }
    }

    const auto part = [&check](CoordinateField field, bool valid, qint64 value) -> std::optional<qint64> {
        if (valid) {
            return value;
        }
        check.texts[fieldIndex(field)].clear();
        check.cleared.append(field);
        return std::nullopt;
    };
    const auto readDms = [&check, &part](CoordinateField degreeField, CoordinateField minuteField,
                                         CoordinateField secondField, bool isLatitude) {
        // The three numbers are read before part() can empty a text, and each is judged on its
        // own, so one pass may clear several fields.
        const qint64 degree = partValue(check.texts[fieldIndex(degreeField)]);
        const qint64 minute = partValue(check.texts[fieldIndex(minuteField)]);
        const qint64 second = partValue(check.texts[fieldIndex(secondField)]);
        const bool degreeValid =
            isLatitude ? NumExtension::isValidLatitude(degree) : NumExtension::isValidLongitude(degree);
        DegMinSec dms;
        // The degree stays optional, and its absence is what withholds the point below.
        dms.degree = part(degreeField, degreeValid, degree);
        dms.minute = part(minuteField, NumExtension::isValidMinOrSec(minute), minute).value_or(0);
        dms.second = double(part(secondField, NumExtension::isValidMinOrSec(second), second).value_or(0));
        return dms;
    };
    const DegMinSec latitude = readDms(CoordinateField::latitudeDegree, CoordinateField::latitudeMinute,
                                       CoordinateField::latitudeSecond, true);
    const DegMinSec longitude = readDms(CoordinateField::longitudeDegree, CoordinateField::longitudeMinute,
                                        CoordinateField::longitudeSecond, false);
    if (latitude.degree && longitude.degree) {
        check.latLon = std::pair{latitude, longitude};
    }
    return check;
}

QString defaultDegreeText(const std::optional<DegMinSec> &dms, qint64 fallback)
{
    // Only the whole degree is used: 35 degrees 41 minutes gives "35", while a missing value or
    // one without a degree gives the fallback.
    return QString::number(dms && dms->degree ? *dms->degree : fallback);
}

SearchCoordinateNotifier::SearchCoordinateNotifier(Ref ref) : CoordinateEntryNotifier({}), _ref(std::move(ref))
{
    // However a session ends, the next user starts from an empty entry and their own base's degrees.
    _ref.listen(sessionStateProvider, [this](const auto &prev, const auto &next) {
        // True only on the step from a session to none; signing in, or one session replacing
        // another, leaves the entry alone.
        if (prev && !next) {
            _ref.read(sidePanelSearchProvider)->clearSearchedCoordinate();
        }
    });
}

SearchCoordinateNotifier::~SearchCoordinateNotifier() = default;

void SearchCoordinateNotifier::updateFlags(const std::function<void(SearchCoordinateViewFlags &)> &change)
{
    // Only a shown view holds the flags; without one there is nothing to tell.
    if (!_ref.container().exists(searchCoordinateViewFlagsProvider)) {
        return;
    }
    // The flags are copied, changed and stored whole, so those the callback does not touch keep
    // their values.
    SearchCoordinateViewFlags flags = _ref.read(searchCoordinateViewFlagsProvider);
    change(flags);
    _ref.set(searchCoordinateViewFlagsProvider, flags);
}

void SearchCoordinateNotifier::choose(CoordinateField field, const QString &item)
{
    // The new text has to be in place before verify, which judges the fields as they stand. The
    // isEdited flag set afterwards keeps applyDefaultDegrees from filling in degrees until reset.
    replaceField(field, item);
    verify();
    updateFlags([](SearchCoordinateViewFlags &flags) { flags.isEdited = true; });
}

void SearchCoordinateNotifier::touch()
{
    verify();
    updateFlags([](SearchCoordinateViewFlags &flags) { flags.isEdited = true; });
}

void SearchCoordinateNotifier::check()
{
    // The point is dropped: only the texts and the search flag are refreshed. Unlike touch, this
    // leaves isEdited as it was.
    verify();
}

std::optional<std::pair<DegMinSec, DegMinSec>> SearchCoordinateNotifier::verify()
{
    const CoordinateCheck checked = applyCheck();
    const bool enable = checked.latLon.has_value();
    updateFlags([enable](SearchCoordinateViewFlags &flags) { flags.enableSearchInCoordinate = enable; });
    return checked.latLon;
}

void SearchCoordinateNotifier::search()
{
    // Checked afresh rather than relying on enableSearchInCoordinate, which clearFieldsLater sets
    // to true without a check. With no valid point the map and the earlier searched point stay.
    const std::optional<std::pair<DegMinSec, DegMinSec>> latLon = verify();
    if (!latLon) {
        return;
    }
    display(DegMinSecExtension::decimalLatLon(latLon->first), DegMinSecExtension::decimalLatLon(latLon->second));
}

void SearchCoordinateNotifier::display(double latitude, double longitude)
{
    // Without a viewport the point is still stored, so a later recentre can move the map to it.
    if (const std::shared_ptr<MapPainterInformation> viewport = _ref.read(mapPainterInformationProvider)) {
        viewport->forceMove(latitude, longitude);
    }
    _ref.set(searchedCoordinateLatitudeProvider, std::optional<double>(latitude));
    _ref.set(searchedCoordinateLongitudeProvider, std::optional<double>(longitude));
    // Every store repaints the map, which shows the moved viewport and the new pin.
    _ref.notifier(latLonPinProvider).clear();
}

void SearchCoordinateNotifier::reset()
{
    // With the edited mark gone, applyDefaultDegrees may fill the degrees again once the latitude
    // degree is empty.
    updateFlags([](SearchCoordinateViewFlags &flags) { flags.isEdited = false; });
    _ref.read(sidePanelSearchProvider)->clearSearchedCoordinate();
}

void SearchCoordinateNotifier::setTextEditMode(bool on)
{
    updateFlags([on](SearchCoordinateViewFlags &flags) { flags.isTextEditMode = on; });
}

void SearchCoordinateNotifier::applyDefaultDegrees()
{
    // The provider is read only if it already exists; with no flags held, the entry counts as
    // unedited.
    const bool edited = _ref.container().exists(searchCoordinateViewFlagsProvider) &&
                        _ref.read(searchCoordinateViewFlagsProvider).isEdited;
    if (edited || !text(CoordinateField::latitudeDegree).isEmpty()) {
        return;
    }
    // A view still shown after a sign-out fills nothing in: the next user's view fills their base's degrees.
    const std::shared_ptr<User> user = _ref.read(loginUserProvider);
    // The user is dereferenced just below, so this return also has to cover a null user.
    if (!isSignedInUser(user.get())) {
        return;
    }
    const std::shared_ptr<Location> base = user->location();
    // Each degree falls back on its own: a base with latitude 35 and no longitude gives "35" and
    // "139", and no base at all gives "37" and "139".
    editField(CoordinateField::latitudeDegree, defaultDegreeText(base ? base->latitudeDms : std::nullopt, 37));
    editField(CoordinateField::longitudeDegree, defaultDegreeText(base ? base->longitudeDms : std::nullopt, 139));
}

void SearchCoordinateNotifier::recentre()
{
    const std::optional<double> latitude = _ref.read(searchedCoordinateLatitudeProvider);
    const std::optional<double> longitude = _ref.read(searchedCoordinateLongitudeProvider);
    // Both halves are needed; until a point has been searched the map stays where it is.
    if (!latitude || !longitude) {
        return;
    }
    const std::shared_ptr<MapPainterInformation> viewport = _ref.read(mapPainterInformationProvider);
    // Exact: forceMove keeps the given centre, so only a pan makes them differ.
    if (viewport && (viewport->centerLat() != *latitude || viewport->centerLon() != *longitude)) {
        display(*latitude, *longitude);
    }
}

void SearchCoordinateNotifier::clearFieldsLater()
{
    // Runs on a later turn of the event loop, after the caller has finished; with this as the
    // context object, the call is dropped if the notifier is destroyed first.
    QTimer::singleShot(0, this, [this] {
        replaceFields({kCoordinateFields.begin(), kCoordinateFields.end()}, QString());
        updateFlags([](SearchCoordinateViewFlags &flags) { flags.enableSearchInCoordinate = true; });
    });
}

} // namespace hv
