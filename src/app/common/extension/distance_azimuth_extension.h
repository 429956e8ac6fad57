#pragma once

namespace hv {

struct DistanceAzimuth;

// The flight time and the display forms of a distance and an azimuth. Each cuts to one more digit than it
// shows and then raises to the next tenth, so a value is never shown smaller than it is.
struct DistanceAzimuthExtension final {
    DistanceAzimuthExtension() = delete;

    // Minutes to one decimal at the speed in knots (50 km at 120 kt gives 13.5); 0 for a speed of 0 or a
    // distance that is not a number.
    static double flightTimeForDisplayInMin(const DistanceAzimuth &value, double speedKt);
    // The same with the speed's HeliSpeed::ktTokilometerPerHour given, for many points at one speed.
    static double flightTimeForDisplayInMin(const DistanceAzimuth &value, double speedKt, double speedKmh);

    // Nautical miles to one decimal: 50,000 m gives 27.0.
    static double nauticalMilesForDisplay(const DistanceAzimuth &value);
    // Kilometres to one decimal: 50,000 m gives 50.0.
    static double kilometresForDisplay(const DistanceAzimuth &value);
    // Whole degrees; 359.96 gives 360.
    static int azimuthForDisplay(const DistanceAzimuth &value);
};

} // namespace hv
