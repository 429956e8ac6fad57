#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace hv {

// An aerodrome's zone drawn as a circle of fixed radius round its reference point: x = longitude, y =
// latitude, in degrees.
struct AirspaceCircle final {
    QPointF point;

    // Whether the zone is to be drawn for `area`, the visible area in degrees (left = west longitude, top =
    // south latitude). A centre up to 0.1° outside still counts, so a circle cut by an edge shows.
    [[nodiscard]] bool isInsideScreen(const QRectF &area) const;

    // The circles of a circle file, its "airspaceList" entries in order. An entry whose "icaoCode" is part of
    // one of `exceptionPaths` is left out, as that zone has its own outline (an empty code is part of every
    // path). A faulty entry is skipped and logged with `file` and its index; text that is not a JSON object
    // gives nothing.
    [[nodiscard]] static QList<AirspaceCircle> listFromJson(const QString &text, const QStringList &exceptionPaths,
                                                            const QString &file);

    friend bool operator==(const AirspaceCircle &, const AirspaceCircle &) = default;
};

namespace airspace_detail {

// Whether a point lies within the map's projection: the poles beyond ±85.05112878° have no tile row.
[[nodiscard]] bool isOnMap(double latitude, double longitude);

} // namespace airspace_detail

} // namespace hv
