/*
 * Computes the distance between two points on an ellipsoid and the starting azimuth from the first
 * to the second, taking degrees and returning degrees. It iterates on the longitude difference
 * over an auxiliary sphere until two passes agree, then corrects the spherical arc with series in
 * the ellipsoid's flattening.
 */
#include "common/util/vincenty_inverse.h"

#include <cmath>
#include <numbers>

#include "common/util/log.h"
#include "common/util/number_text.h"

namespace hv {

namespace {

constexpr double kA = 6378137;
constexpr double kF = 0.003352810681182319; // 1 / 298.257222101
// Derived from kA and kF, so the three must change together.
constexpr double kB = 6356752.314140356;    // a (1 - f)
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int kMaxPasses = 1000;
constexpr double kConvergence = 1e-15;

// Turns NaN and infinities into 0, so callers never receive a non-finite result.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

DistanceAzimuth vincentyInverse(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Coincident points would make sinSigma 0 and the division for sinAlpha 0 / 0.
    if (latitude1 == latitude2 && longitude1 == longitude2) {
        return {.distance = 0, .azimuth = 0};
    }
    const double phi1 = latitude1 * kDegreesToRadians;
    const double phi2 = latitude2 * kDegreesToRadians;
    // Not normalised into ±π: the accepted area never spans the antimeridian.
    const double l = (longitude2 - longitude1) * kDegreesToRadians;
    // Reduced latitudes, which carry the ellipsoid's points onto the auxiliary sphere.
    const double u1 = std::atan((1 - kF) * std::tan(phi1));
    const double u2 = std::atan((1 - kF) * std::tan(phi2));
    const double sinU1 = std::sin(u1);
    const double cosU1 = std::cos(u1);
    const double sinU2 = std::sin(u2);
    const double cosU2 = std::cos(u2);

    // The first guess is the plain longitude difference; each pass refines it. The variables below
    // live outside the loop because the distance and azimuth are computed from the last pass.
    double lambda = l;
    double sinLambda = 0;
    double cosLambda = 0;
    double sinSigma = 0;
    double cosSigma = 0;
    double sigma = 0;
    double cosSqAlpha = 0;
    double cos2SigmaM = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        sinLambda = std::sin(lambda);
        cosLambda = std::cos(lambda);
        const double x = cosU2 * sinLambda;
        const double y = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(x * x + y * y);
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        cos2SigmaM = cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha;
        const double c = kF / 16 * cosSqAlpha * (4 + kF * (4 - 3 * cosSqAlpha));
        const double next =
            l + (1 - c) * kF * sinAlpha *
                    (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
        const double difference = std::abs(next - lambda);
        // Written so that a difference that is not a number never counts as converged.
        if (difference <= kConvergence) {
            // Skips building the three texts when debug output is discarded.
            if (!isDebugPrintDiscarding()) {
                log.debug(shortestDecimalText(next) + u',' + shortestDecimalText(lambda) + u',' +
                          shortestDecimalText(difference));
            }
            break;
        }
        lambda = next;
    }

    const double uSq = cosSqAlpha * (kA * kA - kB * kB) / (kB * kB);
    const double a = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double b = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma =
        b * sinSigma *
        (cos2SigmaM + b / 4 *
                          (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
                           b / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    // The length has the unit of kA and kB, since the other factors are an angle and a ratio.
    const double distance = kB * a * (sigma - deltaSigma);

    double alpha1 = std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
    // atan2 returns -π to π, while the azimuth runs clockwise from north over a full turn: due
    // west comes out as -π/2, becomes 3π/2 and ends as 270 degrees.
    if (alpha1 < 0) {
        alpha1 += 2 * std::numbers::pi;
    }
    double azimuth = alpha1 * kRadiansToDegrees;
    // A tiny negative angle plus 2π can round up to a full turn.
    if (azimuth >= 360) {
        azimuth -= 360;
    }
    return {.distance = finiteOrZero(distance), .azimuth = finiteOrZero(azimuth)};
}

} // namespace hv
