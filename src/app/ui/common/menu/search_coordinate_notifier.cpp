/*
 * Turns the six texts of an entry into a checked point without touching any widget or notifier;
 * writing the result back is left to the caller. Minutes and seconds are normalised first, and the
 * numbers are then read from those normalised copies. Range checks come last and empty the failing
 * copies, so the returned texts match the returned point.
 */
#include "ui/common/menu/search_coordinate_notifier.h"

#include <limits>

#include <QRegularExpression>

#include "common/extension/num_extension.h"
#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// A whole number read from a part: empty text and text that is not a number count as 0; digits beyond the
// 64-bit range count as a number out of every range.
qint64 partValue(const QString &text)
{
    if (text.isEmpty()) {
        return 0;
    }
    if (const std::optional<qint64> value = parseDecimalInt64(text)) {
        return *value;
    }
    // Tells overflow from plain nonsense: "99999999999999999999" is all digits and becomes the
    // largest 64-bit value, which fails the range checks, while a refused text with a letter or a
    // sign becomes 0.
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    return digits.match(text).hasMatch() ? std::numeric_limits<qint64>::max() : 0;
}

QString normalisedMinOrSec(const QString &text)
{
    // Empty stays empty; padding it would put "00" into a box nobody filled.
    if (text.isEmpty()) {
        return text;
    }
    if (text.size() <= 2) {
        return text.rightJustified(2, u'0');
    }
    static const QRegularExpression leadingZeros(u"^0+"_s);
    QString trimmed = text;
    return trimmed.remove(leadingZeros);
}

} // namespace

CoordinateCheck verifySearchValues(const CoordinateTexts &texts)
{
    CoordinateCheck check{texts, {}, std::nullopt};
    for (const CoordinateField field : kCoordinateFields) {
        if (field != CoordinateField::latitudeDegree && field != CoordinateField::longitudeDegree) {
            check.texts[fieldIndex(field)] = normalisedMinOrSec(texts[fieldIndex(field)]);
        }
    }

    // Clears and records a failing part in one step, so an emptied text and its entry in the
    // cleared list always go together.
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
        const qint64 degree = partValue(check.texts[fieldIndex(degreeField)]);
        const qint64 minute = partValue(check.texts[fieldIndex(minuteField)]);
        const qint64 second = partValue(check.texts[fieldIndex(secondField)]);
        const bool degreeValid =
            isLatitude ? NumExtension::isValidLatitude(degree) : NumExtension::isValidLongitude(degree);
        DegMinSec dms;
        dms.degree = part(degreeField, degreeValid, degree);
        // A failing minute or second falls back to 0 and still allows a point; a failing degree
        // stays absent, which withholds it.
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

} // namespace hv
