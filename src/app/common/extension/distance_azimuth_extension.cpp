/*
 * Converts a distance in metres and an azimuth in degrees into display figures. Each method scales
 * its value to hundredths of the shown unit and passes it to cutThenRaise().
 */
#include "common/extension/distance_azimuth_extension.h"

#include <cmath>

#include "common/util/heli_speed.h"
#include "model/entity/distance_azimuth.h"

namespace hv {

namespace {

// ⌈⌊x⌋ / 10⌉ / 10, for x in hundredths of the unit shown.
double cutThenRaise(double hundredths)
{
    // The cut comes first so that less than a hundredth never lifts the result: 1230.9 gives 12.3,
    // while 1234.9 gives 12.4.
    return std::ceil(std::floor(hundredths) / 10) / 10;
}

} // namespace

double DistanceAzimuthExtension::flightTimeForDisplayInMin(const DistanceAzimuth &value, double speedKt)
{
    return flightTimeForDisplayInMin(value, speedKt, HeliSpeed::ktTokilometerPerHour(speedKt));
}

double DistanceAzimuthExtension::flightTimeForDisplayInMin(const DistanceAzimuth &value, double speedKt,
                                                           double speedKmh)
{
    // A zero speed would divide by zero below; only speedKt is tested, so speedKmh must be the
    // same speed converted.
    if (speedKt == 0 || std::isnan(value.distance)) {
        return 0;
    }
    const double minutes = value.distance / 1000 / speedKmh * 60;
    return cutThenRaise(minutes * 100);
}

double DistanceAzimuthExtension::nauticalMilesForDisplay(const DistanceAzimuth &value)
{
    // A nautical mile is 1852 m, hence 18.52 m per hundredth.
    return cutThenRaise(value.distance / 18.52);
}

double DistanceAzimuthExtension::kilometresForDisplay(const DistanceAzimuth &value)
{
    return cutThenRaise(value.distance / 10);
}

int DistanceAzimuthExtension::azimuthForDisplay(const DistanceAzimuth &value)
{
    // Rounds after the raise: 124.42 becomes 124.5, then 125.
    return static_cast<int>(std::lround(cutThenRaise(value.azimuth * 100)));
}

} // namespace hv
