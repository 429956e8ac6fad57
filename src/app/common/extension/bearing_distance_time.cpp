/*
 * Builds the one-line bearing, distance and flight time from a user's base to a rendezvous point.
 * The role decides first whether there is anything to show; then vincentyInverse() solves the two
 * positions, and DistanceAzimuthExtension turns the raw result into display figures.
 */
#include "common/extension/bearing_distance_time.h"

#include <cmath>
#include <memory>

#include "common/constant/user_role.h"
#include "common/extension/distance_azimuth_extension.h"
#include "common/util/number_text.h"
#include "common/util/vincenty_inverse.h"
#include "model/entity/distance_azimuth.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"

using namespace Qt::StringLiterals;

namespace hv {

QString bearingDistanceTimeText(const User &user, const RendezvousPoint &point)
{
    const UserRole role = user.authority();
    if (role != UserRole::general && role != UserRole::cs) {
        return u"-"_s;
    }
    const std::shared_ptr<Location> base = user.location();
    const double baseLatitude = base ? base->latitude.value_or(0) : 0;
    const double baseLongitude = base ? base->longitude.value_or(0) : 0;
    const double speed = base ? static_cast<double>(base->flightSpeed.value_or(0)) : 0;
    DistanceAzimuth result =
        vincentyInverse(baseLatitude, baseLongitude, point.latitude.value_or(0), point.longitude.value_or(0));
    // Taken before the NaN replacement below, which is harmless to the order: a NaN distance
    // already gives 0 minutes. A displayed time of 13.5 becomes 14.
    const auto minutes =
        static_cast<qint64>(std::round(DistanceAzimuthExtension::flightTimeForDisplayInMin(result, speed)));
    // Where the formula does not converge, it answers NaN: shown as no distance rather than "NaN".
    if (std::isnan(result.distance)) {
        result.distance = 0;
    }
    // azimuthForDisplay() ends in std::lround, whose result for NaN is unspecified, so NaN must be
    // replaced before the text is built.
    if (std::isnan(result.azimuth)) {
        result.azimuth = 0;
    }
    return u"%1 / %2nm %3km / %4分"_s.arg(DistanceAzimuthExtension::azimuthForDisplay(result))
        .arg(shortestDecimalText(DistanceAzimuthExtension::nauticalMilesForDisplay(result)),
             shortestDecimalText(DistanceAzimuthExtension::kilometresForDisplay(result)))
        .arg(minutes);
}

} // namespace hv
