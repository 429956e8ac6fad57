/*
 * Turns a coordinate in degrees, minutes and seconds into display text, copy-and-paste text or a
 * decimal number. The display forms round the seconds and carry upwards, the copy form cuts them,
 * and the decimal form keeps them unrounded. Both text forms require all three parts, while the
 * decimal form requires only the degrees.
 */
#include "common/extension/deg_min_sec_extension.h"

#include <cmath>

#include "common/util/number_text.h"
#include "model/entity/deg_min_sec.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

bool isComplete(const DegMinSec &value)
{
    // Tests presence, not size: a part that is 0 counts as given.
    return value.degree && value.minute && value.second;
}

QString twoDigits(const QString &number)
{
    return number.rightJustified(2, u'0');
}

QString forCopyAndPaste(const DegMinSec &value, QChar hemisphere)
{
    if (!isComplete(value)) {
        return {};
    }
    const QString seconds = shortestDecimalText(*value.second);
    const qsizetype point = seconds.indexOf(u'.');
    const QString whole = point < 0 ? seconds : seconds.left(point);
    // Takes at most two digits and pads nothing, so 52.349 gives "34" and 52.3 gives "3".
    const QString fraction = point < 0 ? QString() : seconds.mid(point + 1, 2);
    return QString::number(*value.degree) + u'°' + QString::number(*value.minute) + u'\'' + whole + u'.' + fraction +
           u'"' + hemisphere;
}

} // namespace

QString DegMinSecExtension::toDisplayName(const DegMinSec &value)
{
    // Without this check the empty texts of displayEachValue() would leave the bare units 度分秒.
    if (!isComplete(value)) {
        return {};
    }
    const DegMinSecTexts texts = displayEachValue(value);
    return texts.degree + u'度' + texts.minute + u'分' + texts.second + u'秒';
}

DegMinSecTexts DegMinSecExtension::displayEachValue(const DegMinSec &value)
{
    if (!isComplete(value)) {
        return {};
    }
    // Adding 0.0 turns a rounded -0.0 into 0.
    const double second = std::round(*value.second) + 0.0;
    // The carry runs from seconds to minutes to degrees, so this order matters: 35, 59 and 59.6
    // round to 60 seconds, which makes 60 minutes, then 36 degrees, shown as 36, 00 and 00.
    const qint64 minute = *value.minute + (second == 60 ? 1 : 0);
    const qint64 degree = *value.degree + (minute == 60 ? 1 : 0);
    return {
        .degree = QString::number(degree),
        .minute = minute == 60 ? u"00"_s : twoDigits(QString::number(minute)),
        .second = second == 60 ? u"00"_s : twoDigits(QString::number(second, 'f', 0)),
    };
}

QString DegMinSecExtension::latitudeForCopyAndPaste(const DegMinSec &value)
{
    return forCopyAndPaste(value, u'N');
}

QString DegMinSecExtension::longitudeForCopyAndPaste(const DegMinSec &value)
{
    return forCopyAndPaste(value, u'E');
}

double DegMinSecExtension::decimalLatLon(const DegMinSec &value)
{
    if (!value.degree) {
        return 0;
    }
    // The minute is converted before dividing, so that its fraction is kept: 35, 30 and 36 give 35
    // + 0.5 + 0.01 = 35.51.
    return static_cast<double>(*value.degree) + static_cast<double>(value.minute.value_or(0)) / 60 +
           value.second.value_or(0) / 3600;
}

} // namespace hv
