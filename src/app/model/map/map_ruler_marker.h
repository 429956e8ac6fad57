#pragma once

#include <array>

#include <QList>
#include <QString>
#include <QStringView>

namespace hv {

// One row of the scale rulers' table: at zoomLevel a minor tick every minorTickSpacing logical pixels (at
// display scale 1) stands for a tenth of majorStep, in unit ("km" or "m"). The spacings hold at latitude 38°
// on the map's Mercator projection, (majorStep in metres / 10) / (cos 38° × 40075016.686 / 2^(zoom + 8)),
// so the rulers do not follow the latitude of the map's centre.
struct MapRulerMarker final {
    int zoomLevel = 0;
    double minorTickSpacing = 0.0;
    int majorStep = 0;
    QStringView unit{};

    friend bool operator==(const MapRulerMarker &, const MapRulerMarker &) = default;
};

// One row per zoom level, 6 to 17.
inline constexpr std::array<MapRulerMarker, 12> mapRulerMarkers{{
    {6, 10.37633726, 200, u"km"},
    {7, 20.75267451, 200, u"km"},
    {8, 20.75267451, 100, u"km"},
    {9, 20.75267451, 50, u"km"},
    {10, 16.60213961, 20, u"km"},
    {11, 16.60213961, 10, u"km"},
    {12, 16.60213961, 5, u"km"},
    {13, 13.28171169, 2, u"km"},
    {14, 13.28171169, 1, u"km"},
    {15, 13.28171169, 500, u"m"},
    {16, 10.62536935, 200, u"m"},
    {17, 10.62536935, 100, u"m"},
}};

// The row of a zoom level, held within 6 to 17.
[[nodiscard]] const MapRulerMarker &mapRulerMarkerOf(int zoomLevel);

enum class MapRulerTickKind { major, half, minor };

// A tick at `position` logical pixels along the ruler; major ticks after the first carry their distance from
// it as label ("4km"), every other tick an empty label.
struct MapRulerTick final {
    double position = 0.0;
    MapRulerTickKind kind = MapRulerTickKind::minor;
    QString label{};

    friend bool operator==(const MapRulerTick &, const MapRulerTick &) = default;
};

// The ticks of a ruler whose line is `length` long: from position 5 while below length, every
// minorTickSpacing × displayScale; every tenth is major (the first of them, at 5, stands for zero and is not
// labelled), the sixth of each ten a half-way tick.
[[nodiscard]] QList<MapRulerTick> mapRulerTicks(const MapRulerMarker &row, double displayScale, double length);

} // namespace hv
