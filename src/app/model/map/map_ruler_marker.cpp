/*
 * Looks up the scale row of a zoom level and lays out a ruler's ticks from it in one pass, with a
 * counter from 1 to 10 choosing the tick kind and a count of finished tens giving the labels.
 */
#include "model/map/map_ruler_marker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hv {

namespace {

constexpr double kFirstTick = 5.0;
constexpr int kTicksPerMajor = 10;
constexpr int kHalfWayTick = 6;
// A ruler of any real map area holds a few hundred ticks; a broken scale must not hang the paint.
constexpr int kMaxTicks = 10000;

} // namespace

const MapRulerMarker &mapRulerMarkerOf(int zoomLevel)
{
    const int first = mapRulerMarkers.front().zoomLevel;
    const int last = mapRulerMarkers.back().zoomLevel;
    // The index is the distance from the first row, so the rows must stay consecutive and
    // ascending: level 3 gives index 0, level 20 gives 11.
    return mapRulerMarkers.at(static_cast<std::size_t>(std::clamp(zoomLevel, first, last) - first));
}

QList<MapRulerTick> mapRulerTicks(const MapRulerMarker &row, double displayScale, double length)
{
    QList<MapRulerTick> ticks;
    const double step = row.minorTickSpacing * displayScale;
    if (!std::isfinite(step) || step <= 0 || !std::isfinite(length)) {
        return ticks;
    }
    int count = 1;
    int majors = 0;
    for (double position = kFirstTick; position < length && ticks.size() < kMaxTicks; position += step) {
        MapRulerTick tick{.position = position,
                          .kind = count == 1              ? MapRulerTickKind::major
                                  : count == kHalfWayTick ? MapRulerTickKind::half
                                                          : MapRulerTickKind::minor};
        if (count == kTicksPerMajor) {
            ++majors;
        }
        // At the eleventh tick one ten is finished, so the zoom 12 row reads 5km there and 10km at
        // the twenty-first.
        if (count == 1 && majors > 0) {
            tick.label = QString::number(row.majorStep * majors) + row.unit;
        }
        ticks.append(std::move(tick));
        count = count == kTicksPerMajor ? 1 : count + 1;
    }
    return ticks;
}

} // namespace hv
