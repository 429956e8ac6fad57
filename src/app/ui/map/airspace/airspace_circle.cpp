/*
 * Turns the text of a circle file into reference points and picks those that matter for a view.
 * Parsing narrows step by step: a document of the wrong shape yields an empty list, a faulty entry
 * costs only itself, and an aerodrome with its own outline is dropped last. The bounds check
 * isOnMap also serves the outline parser, so both kinds of zone obey the same limits.
 */
#include "ui/map/airspace/airspace_circle.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "common/util/log.h"
#include "model/map/map_painter_information.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Centres this far outside the visible area are still drawn: the circle reaches into it.
constexpr double kMarginDegrees = 0.1;
constexpr double kMaxLongitude = 180.0;

} // namespace

bool AirspaceCircle::isInsideScreen(const QRectF &area) const
{
    // Latitude grows from top to bottom here, because top is the south edge. With left = 139 and
    // width = 1, a centre at longitude 138.95 passes and one at 138.85 does not.
    return area.top() - kMarginDegrees < point.y() && point.y() < area.top() + area.height() + kMarginDegrees &&
           area.left() - kMarginDegrees < point.x() && point.x() < area.left() + area.width() + kMarginDegrees;
}

QList<AirspaceCircle> AirspaceCircle::listFromJson(const QString &text, const QStringList &exceptionPaths,
                                                   const QString &file)
{
    // Malformed text gives a null document, for which isObject() is false, so the test below
    // covers parse errors too.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() || !document.object().value(u"airspaceList"_s).isArray()) {
        log.debug(u"airspace: %1 holds no list of zones"_s.arg(file));
        return {};
    }
    const QJsonArray entries = document.object().value(u"airspaceList"_s).toArray();
    QList<AirspaceCircle> circles;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        // An element that is no object becomes an empty one here; its three values are then
        // undefined and the type checks below skip it.
        const QJsonObject entry = entries.at(index).toObject();
        const QJsonValue code = entry.value(u"icaoCode"_s);
        const QJsonValue latitude = entry.value(u"latitude"_s);
        const QJsonValue longitude = entry.value(u"longitude"_s);
        // toDouble() reads a text as 0, which would put a zone off the coast of Africa.
        if (!code.isString() || !latitude.isDouble() || !longitude.isDouble() ||
            !airspace_detail::isOnMap(latitude.toDouble(), longitude.toDouble())) {
            log.debug(u"airspace: %1 entry %2 skipped, not a zone"_s.arg(file).arg(index));
            continue;
        }
        const QString icaoCode = code.toString();
        // The code is sought in the whole path, case-sensitively: RJAA is found in
        // ".../RJAA.json", so that aerodrome gets no circle.
        const bool hasOutline = std::any_of(exceptionPaths.cbegin(), exceptionPaths.cend(),
                                            [&icaoCode](const QString &path) { return path.contains(icaoCode); });
        if (!hasOutline) {
            circles.append({QPointF(longitude.toDouble(), latitude.toDouble())});
        }
    }
    return circles;
}

namespace airspace_detail {

bool isOnMap(double latitude, double longitude)
{
    // Both limits are inclusive, so longitude 180 and -180 are accepted. Takes latitude first, the
    // reverse of the x, y order of the stored points.
    return std::abs(latitude) <= MapPainterInformation::kMaxLatitude && std::abs(longitude) <= kMaxLongitude;
}

} // namespace airspace_detail

} // namespace hv
