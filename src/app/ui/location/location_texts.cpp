/*
 * Turns a base's optional values into the texts that the base list and the deletion dialog share.
 */
#include "ui/location/location_texts.h"

#include "common/extension/deg_min_sec_extension.h"
#include "model/entity/location.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QString coordinate(const std::optional<DegMinSec> &value)
{
    return value ? DegMinSecExtension::toDisplayName(*value) : QString();
}

} // namespace

QString LocationTexts::coordinates(const Location &location)
{
    // With one of the two absent the line break stays, so a lone longitude still stands on the
    // second line.
    const QString latitude = coordinate(location.latitudeDms);
    const QString longitude = coordinate(location.longitudeDms);
    if (latitude.isEmpty() && longitude.isEmpty()) {
        return {};
    }
    return latitude + u'\n' + longitude;
}

// The blanks are written even when a code is absent: major "12" without a sub code and 4 blanks
// gives "12" followed by 4 blanks.
QString LocationTexts::managementCode(const Location &location, int blanks)
{
    return location.managementCodeMajor.value_or(QString()) + QString(blanks, u' ') +
           location.managementCodeSub.value_or(QString());
}

QString LocationTexts::flightSpeed(const Location &location)
{
    return location.flightSpeed ? QString::number(*location.flightSpeed) : QString();
}

} // namespace hv
