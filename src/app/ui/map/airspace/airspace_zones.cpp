/*
 * Gathers the zones from two circle files and a set of outline files, and hands them on as one
 * immutable value. The exception lists tie the two forms together: they name the outlines to read
 * and also the aerodromes to leave out of the circles. readZones runs the whole read on a worker
 * thread; within it the files are read one after another through the given reader, and a file that
 * fails adds nothing but a log entry.
 */
#include "ui/map/airspace/airspace_zones.h"

#include <optional>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/load_asset.h"
#include "common/util/log.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QStringList paths(const QString &folder, const QStringList &codes)
{
    QStringList result;
    result.reserve(codes.size());
    for (const QString &code : codes) {
        result.append(folder + code + u".json"_s);
    }
    return result;
}

std::optional<QString> readText(const AirspaceZones::AssetReader &reader, const QString &path)
{
    // Whatever the reader throws is stopped here, so one missing file costs only its own zones;
    // otherwise it would end the read of all the others. current_exception() has a value only
    // inside the handler, so the text must be made here.
    try {
        return reader(path);
    } catch (...) {
        log.debug(u"airspace: %1 unreadable, %2"_s.arg(path, exceptionText(std::current_exception())));
        return std::nullopt;
    }
}

QList<AirspaceCircle> readCircles(const AirspaceZones::AssetReader &reader, const QString &path,
                                  const QStringList &exceptionPaths)
{
    // An unreadable file and a file without zones both give an empty list; only the log tells them
    // apart.
    const std::optional<QString> text = readText(reader, path);
    return text ? AirspaceCircle::listFromJson(*text, exceptionPaths, path) : QList<AirspaceCircle>();
}

QList<AirspacePolygon> readPolygons(const AirspaceZones::AssetReader &reader, const QStringList &files)
{
    QList<AirspacePolygon> polygons;
    for (const QString &path : files) {
        if (const std::optional<QString> text = readText(reader, path)) {
            if (std::optional<AirspacePolygon> polygon = AirspacePolygon::fromJson(*text, path)) {
                polygons.append(std::move(*polygon));
            }
        }
    }
    return polygons;
}

} // namespace

const QString &AirspaceZones::controlZoneCircleFile()
{
    // Built at the first call, which the language guarantees happens once even if several threads
    // arrive together; read() runs on a worker, so this matters.
    static const QString path = u"asset/json/control-zone-exceptions/control-zone_response.json"_s;
    return path;
}

const QStringList &AirspaceZones::controlZoneExceptionFiles()
{
    // Adding a code here does two things: its file is read as an outline, and its circle
    // disappears from the control zones. The circle stays out even when the outline cannot be
    // read.
    static const QStringList files =
        paths(u"asset/json/control-zone-exceptions/"_s,
              {u"RJAA"_s, u"RJCA"_s, u"RJCC"_s, u"RJFR"_s, u"RJNA"_s, u"RJNG"_s, u"RJNY"_s, u"RJOP"_s, u"RJSS"_s,
               u"RJSU"_s, u"RJTC"_s, u"RJTJ"_s, u"RJTK"_s, u"RJTS"_s, u"ROAH"_s, u"RORS"_s});
    return files;
}

const QString &AirspaceZones::informationZoneCircleFile()
{
    static const QString path = u"asset/json/information-zone-exceptions/information-zone_response.json"_s;
    return path;
}

const QStringList &AirspaceZones::informationZoneExceptionFiles()
{
    static const QStringList files =
        paths(u"asset/json/information-zone-exceptions/"_s, {u"RJNS"_s, u"ROKJ"_s, u"ROMD"_s, u"RORK"_s, u"RORY"_s});
    return files;
}

QStringList AirspaceZones::allFiles()
{
    // The two circle files come first, then 16 control-zone and 5 information-zone outlines, 23
    // paths in all.
    return QStringList{controlZoneCircleFile(), informationZoneCircleFile()} + controlZoneExceptionFiles() +
           informationZoneExceptionFiles();
}

AirspaceZones AirspaceZones::read(const AssetReader &reader)
{
    // Each circle file is matched against the exceptions of its own kind only, so an outline for a
    // control zone does not remove an information-zone circle.
    return {
        .controlZoneCircles = readCircles(reader, controlZoneCircleFile(), controlZoneExceptionFiles()),
        .controlZonePolygons = readPolygons(reader, controlZoneExceptionFiles()),
        .informationZoneCircles = readCircles(reader, informationZoneCircleFile(), informationZoneExceptionFiles()),
        .informationZonePolygons = readPolygons(reader, informationZoneExceptionFiles()),
    };
}

namespace airspace_detail {

QCoro::Task<std::shared_ptr<const AirspaceZones>> readZones(Ref)
{
    // Decoding stays off the user-interface thread, which goes on painting the map meanwhile.
    QFuture<AirspaceZones> reading = QtConcurrent::run([] { return AirspaceZones::read(&loadAsset); });
    // The coroutine is suspended here rather than blocking its thread until the worker has
    // finished.
    AirspaceZones zones = co_await reading;
    // Each read makes a new pointer, and the map layer compares pointers, so a reload counts as a
    // change even if the zones are equal.
    co_return std::make_shared<const AirspaceZones>(std::move(zones));
}

} // namespace airspace_detail

} // namespace hv
