#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "state/provider.h"
#include "ui/map/airspace/airspace_circle.h"
#include "ui/map/airspace/airspace_polygon.h"

namespace hv {

// The control and information zones of the aerodromes, read from the application's assets. Most zones are
// circles round a reference point; an aerodrome with an exception file has that outline instead.
struct AirspaceZones final {
    // The text of an asset by its path; throws when there is none.
    using AssetReader = std::function<QString(const QString &path)>;

    QList<AirspaceCircle> controlZoneCircles = {};
    QList<AirspacePolygon> controlZonePolygons = {};
    QList<AirspaceCircle> informationZoneCircles = {};
    QList<AirspacePolygon> informationZonePolygons = {};

    // The asset paths: one circle file and the exception files of each kind.
    [[nodiscard]] static const QString &controlZoneCircleFile();
    [[nodiscard]] static const QStringList &controlZoneExceptionFiles();
    [[nodiscard]] static const QString &informationZoneCircleFile();
    [[nodiscard]] static const QStringList &informationZoneExceptionFiles();
    // All of them, circle files first.
    [[nodiscard]] static QStringList allFiles();

    // Reads every file through `reader`, the outlines in list order. A file that is missing or not in form
    // adds nothing; a faulty entry or outline is skipped and the rest kept.
    [[nodiscard]] static AirspaceZones read(const AssetReader &reader);

    friend bool operator==(const AirspaceZones &, const AirspaceZones &) = default;
};

namespace airspace_detail {
[[nodiscard]] QCoro::Task<std::shared_ptr<const AirspaceZones>> readZones(Ref ref);
} // namespace airspace_detail

// The zones from the embedded assets, read on a worker at first use and then kept for the run.
inline constexpr FutureProvider<std::shared_ptr<const AirspaceZones>> airspaceZonesProvider{
    &airspace_detail::readZones};

} // namespace hv
