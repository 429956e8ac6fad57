/*
 * Checks that airspace circles and outlines are read from JSON text, judged against a map view,
 * and gathered from a set of files through a reader function handed in by the caller. Points hold
 * longitude as x and latitude as y throughout. The parsing tests start a debug print capture
 * before they call the parser, because a rejected entry or file shows itself by a printed line
 * that names it. The later tests give the same gathering call three sources: a table in memory,
 * the assets built into the program, and the development sample on disk.
 */
#include <optional>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTest>

#include "common/util/load_asset.h"
#include "support/debug_print_capture.h"
#include "ui/map/airspace/airspace_circle.h"
#include "ui/map/airspace/airspace_polygon.h"
#include "ui/map/airspace/airspace_zones.h"

using namespace Qt::StringLiterals;
using hv::AirspaceCircle;
using hv::AirspacePolygon;
using hv::AirspaceZones;

namespace {

// The parser gets its text as an argument, so this path serves as the name to look for in the
// debug lines; nothing is opened under it.
const QString kCircleFile = u"asset/json/control-zone-exceptions/control-zone_response.json"_s;
const QString kOutlineFile = u"asset/json/control-zone-exceptions/RJTK.json"_s;

// The view the visibility tables use: 139°E to 140°E, 35°N to 35.5°N.
const QRectF kArea(139.0, 35.0, 1.0, 0.5);

// The argument lands inside the list of rings, so it has to bring its own brackets. Two rings
// separated by a comma make a feature with two rings, which the outline table uses.
QString feature(const QString &ring)
{
    return uR"({"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [%1]}})"_s.arg(ring);
}

// Writes each vertex as a [longitude, latitude] pair, the order the outline parser expects. The
// ring is not closed: a caller that wants the first vertex repeated at the end appends it to the
// list.
QString polygonText(const QList<QPointF> &vertices)
{
    QJsonArray ring;
    for (const QPointF vertex : vertices) {
        ring.append(QJsonArray{vertex.x(), vertex.y()});
    }
    return feature(QString::fromUtf8(QJsonDocument(ring).toJson(QJsonDocument::Compact)));
}

// Builds a circle file from pairs of aerodrome code and point. The point's y goes out as the
// latitude and its x as the longitude, so swapping the two would put the zones in the wrong place.
QString circleText(const QList<std::pair<QString, QPointF>> &entries)
{
    QJsonArray list;
    for (const auto &[code, point] : entries) {
        list.append(QJsonObject{{u"icaoCode"_s, code}, {u"latitude"_s, point.y()}, {u"longitude"_s, point.x()}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"airspaceList"_s, list}}).toJson());
}

// Every line of the capture that names `file`.
QStringList linesNaming(const hv::test::DebugPrintCapture &capture, const QString &file)
{
    QStringList found;
    for (const QString &line : capture.lines()) {
        if (line.contains(file)) {
            found.append(line);
        }
    }
    return found;
}

// Turns outlines into one line of text that keeps their order and that of their vertices, so a
// failed comparison prints the coordinates. A triangle reads as [139,35 139.1,35 139,35.1].
QString describeOutlines(const QList<AirspacePolygon> &polygons)
{
    QStringList parts;
    for (const AirspacePolygon &polygon : polygons) {
        QStringList points;
        for (const QPointF vertex : polygon.vertices) {
            points.append(u"%1,%2"_s.arg(vertex.x()).arg(vertex.y()));
        }
        parts.append(u"["_s + points.join(u' ') + u"]"_s);
    }
    return parts.join(u' ');
}

// The counterpart for circles: points in list order, such as (139.5,35.5) (139.7,35.7).
QString describeCircles(const QList<AirspaceCircle> &circles)
{
    QStringList parts;
    for (const AirspaceCircle &circle : circles) {
        parts.append(u"(%1,%2)"_s.arg(circle.point.x()).arg(circle.point.y()));
    }
    return parts.join(u' ');
}

// Strips the circles down to their points, so that the table's expected column can be a plain list
// of points.
QList<QPointF> points(const QList<AirspaceCircle> &circles)
{
    QList<QPointF> result;
    for (const AirspaceCircle &circle : circles) {
        result.append(circle.point);
    }
    return result;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row; the names given to addColumn
// must match those in QFETCH. The object has no fields, so no test leaves anything behind in it
// for the next.
class TestAirspaceZones final : public QObject
{
    Q_OBJECT

private slots:
    // The rows come in pairs around a margin outside the view: a centre 0.05° beyond a side still
    // counts as visible, one 0.15° beyond it does not. They hold the margin between those two
    // values without fixing it exactly.
    void circleVisibility_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<bool>("visible");

        QTest::newRow("inside") << QPointF(139.5, 35.25) << true;
        QTest::newRow("0.05° west") << QPointF(138.95, 35.25) << true;
        QTest::newRow("0.15° west") << QPointF(138.85, 35.25) << false;
        QTest::newRow("0.05° east") << QPointF(140.05, 35.25) << true;
        QTest::newRow("0.15° east") << QPointF(140.15, 35.25) << false;
        // Latitude is y and grows northwards, so the south side is the rectangle's top edge at
        // 35.0: 34.95 lies 0.05 outside it and 34.85 lies 0.15 outside.
        QTest::newRow("0.05° south") << QPointF(139.5, 34.95) << true;
        QTest::newRow("0.15° south") << QPointF(139.5, 34.85) << false;
        QTest::newRow("0.05° north") << QPointF(139.5, 35.55) << true;
        QTest::newRow("0.15° north") << QPointF(139.5, 35.65) << false;
        QTest::newRow("0.05° beyond a corner") << QPointF(140.05, 35.55) << true;
        // Both axes must be within the margin. The longitude is 0.05 short of 139.0, which would
        // pass, but the latitude is 0.15 past 35.5.
        QTest::newRow("west within the margin, north beyond it") << QPointF(138.95, 35.65) << false;
    }

    void circleVisibility()
    {
        QFETCH(QPointF, centre);
        QFETCH(bool, visible);
        QCOMPARE(AirspaceCircle{centre}.isInsideScreen(kArea), visible);
    }

    // The rows go from the plain case to those where a simpler test would go wrong: looking at the
    // vertices alone misses an edge that crosses the view, and looking at the box of the whole
    // outline reports views it merely goes round.
    void polygonVisibility_data()
    {
        QTest::addColumn<QList<QPointF>>("vertices");
        QTest::addColumn<bool>("visible");

        QTest::newRow("every vertex inside") << QList<QPointF>{{139.2, 35.1}, {139.4, 35.1}, {139.3, 35.3}} << true;
        // The edge at 35.2°N runs from 138°E to 141°E, through the full width of the view, while
        // both of its ends lie outside.
        QTest::newRow("an edge across the view, its vertices outside")
            << QList<QPointF>{{138.0, 35.2}, {141.0, 35.2}, {141.0, 35.3}} << true;
        // (140.0, 35.5) is exactly the view's north-east corner, and touching counts as visible.
        QTest::newRow("a vertex on the view's corner")
            << QList<QPointF>{{140.0, 35.5}, {140.5, 35.6}, {140.3, 35.9}} << true;
        // The box of the edge from (138.5, 35.4) to (139.2, 36) meets the view although the edge passes by.
        QTest::newRow("an edge's box meets the view")
            << QList<QPointF>{{138.5, 35.4}, {139.2, 36.0}, {138.0, 36.0}} << true;
        // The edges run along 138°E, 141°E, 34°N and 36°N, so neither a vertex nor an edge's box
        // reaches the view. It is found by asking whether the view lies inside the outline.
        QTest::newRow("an outline enclosing the view")
            << QList<QPointF>{{138.0, 34.0}, {141.0, 34.0}, {141.0, 36.0}, {138.0, 36.0}} << true;
        // An L whose arms are the strip south of 34.5°N and the strip west of 138.5°E. The box of
        // the whole outline covers the view, yet the view lies in the open corner, clear of both
        // arms.
        QTest::newRow("an outline round the view's corner, not over it")
            << QList<QPointF>{{138.0, 34.0}, {141.0, 34.0}, {141.0, 34.5}, {138.5, 34.5}, {138.5, 36.0}, {138.0, 36.0}}
            << false;
        QTest::newRow("far away") << QList<QPointF>{{141.0, 36.0}, {141.2, 36.0}, {141.1, 36.2}} << false;
    }

    void polygonVisibility()
    {
        QFETCH(QList<QPointF>, vertices);
        QFETCH(bool, visible);
        QCOMPARE(AirspacePolygon{vertices}.isInsideScreen(kArea), visible);
    }

    void pointInOutline_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");

        // A U open to the north: the notch between its arms is outside.
        QTest::newRow("in the base") << QPointF(1.5, 0.5) << true;
        // A line from here to the east crosses the sides at x = 1, 2 and 3; three is odd, so the
        // point is inside.
        QTest::newRow("in an arm") << QPointF(0.5, 2.0) << true;
        // The same line from the notch crosses the sides at x = 2 and 3; two is even, so the point
        // is outside although the outline's box contains it.
        QTest::newRow("in the notch") << QPointF(1.5, 2.0) << false;
        QTest::newRow("beside the outline") << QPointF(3.5, 0.5) << false;
        QTest::newRow("above the arms") << QPointF(0.5, 3.5) << false;
    }

    void pointInOutline()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        // The first vertex is not repeated at the end: the side from (0, 3) back to (0, 0) is left
        // implied.
        const AirspacePolygon u{{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}};
        QCOMPARE(u.contains(point), inside);
    }

    // A faulty entry is skipped with a debug line naming the file and its index; the entries after it stay.
    void circleFile_data()
    {
        // The expected points stand in file order, and the skipped numbers are zero-based
        // positions in the airspaceList array, counting good and faulty entries alike.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::addColumn<QList<int>>("skipped");

        const auto entries = [](const QString &list) { return uR"({"airspaceList": [%1]})"_s.arg(list); };
        const QString good1 = uR"({"icaoCode": "ZZ01", "latitude": 35.1, "longitude": 139.1})"_s;
        // The extra key must not make the entry faulty.
        const QString good2 = uR"({"icaoCode": "ZZ02", "latitude": 35.2, "longitude": 139.2, "name": "x"})"_s;
        const QList<QPointF> both{{139.1, 35.1}, {139.2, 35.2}};

        QTest::newRow("two zones") << entries(good1 + u","_s + good2) << both << QList<int>();
        // A number written as text is not converted. The bad entry stands between the good ones,
        // at index 1, so the row also shows that reading goes on after it.
        QTest::newRow("a latitude as text between two zones")
            << entries(good1 + uR"(, {"icaoCode": "ZZ03", "latitude": "35", "longitude": 139.3}, )"_s + good2) << both
            << QList<int>{1};
        QTest::newRow("a longitude missing") << entries(uR"({"icaoCode": "ZZ03", "latitude": 35.3}, )"_s + good1)
                                             << QList<QPointF>{{139.1, 35.1}} << QList<int>{0};
        // Two faulty entries in a row each get a line of their own, under index 1 and index 2.
        QTest::newRow("a code that is a number, a code missing")
            << entries(good1 + uR"(, {"icaoCode": 7, "latitude": 35.3, "longitude": 139.3},
                {"latitude": 35.4, "longitude": 139.4}, )"_s +
                       good2)
            << both << QList<int>{1, 2};
        QTest::newRow("entries that are no objects")
            << entries(uR"(null, "ZZ09", [1, 2], )"_s + good1) << QList<QPointF>{{139.1, 35.1}} << QList<int>{0, 1, 2};
        // The first two entries lie just past a limit, at latitude 85.1 and longitude -180.5. The
        // third sits exactly on the limits and is kept, so the limits themselves belong to the
        // map.
        QTest::newRow("off the map") << entries(uR"({"icaoCode": "ZZ04", "latitude": 85.1, "longitude": 139.0},
                {"icaoCode": "ZZ05", "latitude": 35.0, "longitude": -180.5},
                {"icaoCode": "ZZ06", "latitude": -85.05112878, "longitude": 180})"_s)
                                     << QList<QPointF>{{180.0, -85.05112878}} << QList<int>{0, 1};
        // From here on the file as a whole is unusable. No entry can be blamed, so the skipped
        // list is empty and circleFile() asks for at least one line about the file.
        QTest::newRow("not JSON") << u"{\"airspaceList\": ["_s << QList<QPointF>() << QList<int>();
        QTest::newRow("a list, not an object") << u"[]"_s << QList<QPointF>() << QList<int>();
        QTest::newRow("no list of zones") << uR"({"airspaces": []})"_s << QList<QPointF>() << QList<int>();
        // A lone zone that is not wrapped in a list is not taken as a list of one.
        QTest::newRow("the list is an object")
            << uR"({"airspaceList": {"icaoCode": "ZZ01", "latitude": 35.1, "longitude": 139.1}})"_s << QList<QPointF>()
            << QList<int>();
    }

    void circleFile()
    {
        QFETCH(QString, text);
        QFETCH(QList<QPointF>, expected);
        QFETCH(QList<int>, skipped);

        const hv::test::DebugPrintCapture capture;
        // The list of outline files is passed in because aerodromes with an outline get no circle.
        // The table's codes all start with ZZ, and the expected points show that the list holds
        // none of them back.
        const QList<AirspaceCircle> circles =
            AirspaceCircle::listFromJson(text, AirspaceZones::controlZoneExceptionFiles(), kCircleFile);
        QCOMPARE(points(circles), expected);
        const QStringList lines = linesNaming(capture, kCircleFile);
        // When zones come out, the number of lines must equal the number of skipped entries, so a
        // clean file prints nothing.
        if (!expected.isEmpty()) {
            QCOMPARE(lines.size(), skipped.size());
        } else {
            QCOMPARE_GE(lines.size(), 1); // a file that holds nothing says so
        }
        for (const int index : skipped) {
            // The space after the number keeps index 1 from matching a line about entry 10.
            QVERIFY2(lines.filter(u"entry %1 "_s.arg(index)).size() == 1, qPrintable(lines.join(u'\n')));
        }
    }

    // A faulty outline file gives no polygon, and says so naming the file.
    void outlineFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QPointF>>("expected");

        const QList<QPointF> triangle{{139.1, 35.1}, {139.3, 35.1}, {139.2, 35.3}};
        QTest::newRow("a triangle") << polygonText(triangle) << triangle;
        // A closing vertex is kept as it stands, so the triangle comes back with four vertices.
        QTest::newRow("the first vertex repeated at the end")
            << polygonText(triangle + QList<QPointF>{triangle.first()}) << triangle + QList<QPointF>{triangle.first()};
        // The second ring ends at latitude 90, which is off the map. It still causes no line and
        // no rejection, so its contents do not matter.
        QTest::newRow("a second ring is ignored")
            << feature(u"[[139.1, 35.1], [139.3, 35.1], [139.2, 35.3]], [[139.15, 35.15], [139.2, 35.15], [0, 90]]"_s)
            << triangle;
        // One bad vertex costs the whole outline, unlike a bad entry in a circle file, because
        // leaving out a corner would change the shape.
        QTest::newRow("a pair with a text")
            << feature(u"[[139.1, 35.1], [\"139.3\", 35.1], [139.2, 35.3]]"_s) << QList<QPointF>();
        QTest::newRow("a pair of one number")
            << feature(u"[[139.1, 35.1], [139.3], [139.2, 35.3]]"_s) << QList<QPointF>();
        // A pair must have exactly two numbers; a third is not dropped.
        QTest::newRow("a pair of three numbers")
            << feature(u"[[139.1, 35.1], [139.3, 35.1, 0], [139.2, 35.3]]"_s) << QList<QPointF>();
        QTest::newRow("a vertex that is no pair")
            << feature(u"[[139.1, 35.1], 139.3, [139.2, 35.3]]"_s) << QList<QPointF>();
        QTest::newRow("a vertex off the map")
            << feature(u"[[139.1, 35.1], [139.3, 86], [139.2, 35.3]]"_s) << QList<QPointF>();
        // Both vertices are valid, but an outline needs at least three to enclose anything.
        QTest::newRow("two vertices") << feature(u"[[139.1, 35.1], [139.3, 35.1]]"_s) << QList<QPointF>();
        QTest::newRow("no rings") << feature(QString()) << QList<QPointF>();
        QTest::newRow("no coordinates") << uR"({"type": "Feature", "geometry": {"type": "Polygon"}})"_s
                                        << QList<QPointF>();
        // The coordinates stand beside the place where the geometry should be, and they are not
        // searched for there.
        QTest::newRow("no geometry") << uR"({"type": "Feature", "coordinates": [[[139.1, 35.1]]]})"_s
                                     << QList<QPointF>();
        QTest::newRow("not JSON") << u"{\"geometry\": "_s << QList<QPointF>();
    }

    void outlineFile()
    {
        QFETCH(QString, text);
        QFETCH(QList<QPointF>, expected);

        const hv::test::DebugPrintCapture capture;
        const std::optional<AirspacePolygon> polygon = AirspacePolygon::fromJson(text, kOutlineFile);
        QCOMPARE(polygon.has_value(), !expected.isEmpty());
        // value_or gives an outline without vertices when there was no result, so the comparison
        // also works for the faulty rows.
        QCOMPARE(polygon.value_or(AirspacePolygon()).vertices, expected);
        QCOMPARE(linesNaming(capture, kOutlineFile).size(), expected.isEmpty() ? 1 : 0);
    }

    // Outlines stand in the order of the list, whatever their files hold; a missing, faulty or non-JSON file
    // leaves out only its own zones. An aerodrome listed among the outline files gets no circle, even when its
    // file is missing.
    void readsEveryFileOnItsOwn()
    {
        const QString control = u"asset/json/control-zone-exceptions/"_s;
        const QString information = u"asset/json/information-zone-exceptions/"_s;
        const QList<QPointF> a{{139.0, 35.0}, {139.1, 35.0}, {139.0, 35.1}};
        const QList<QPointF> b{{138.0, 35.0}, {138.1, 35.0}, {138.0, 35.1}};
        const QList<QPointF> c{{140.0, 35.0}, {140.1, 35.0}, {140.0, 35.1}};
        // A QHash has no order of its own, so the order of the outlines in the result must come
        // from the lists in AirspaceZones. RJCA gets two vertices and is therefore faulty, while
        // RJCC appears in the circle file but has no outline file.
        const QHash<QString, QString> files{
            {AirspaceZones::controlZoneCircleFile(),
             circleText({{u"ZZ01"_s, {139.5, 35.5}}, {u"RJCC"_s, {139.6, 35.6}}, {u"ZZ02"_s, {139.7, 35.7}}})},
            {control + u"RJAA.json"_s, polygonText(b)},
            {control + u"RJCA.json"_s, polygonText(a.mid(0, 2))},
            // RJCC.json missing
            {control + u"RJTS.json"_s, polygonText(a)},
            {control + u"RORS.json"_s, polygonText(c)},
            // the information-zone circle file missing
            {information + u"RJNS.json"_s, u"not JSON"_s},
            {information + u"RORY.json"_s, polygonText(c)},
        };
        const hv::test::DebugPrintCapture capture;
        // A missing path has to throw. Without that, value() would return an empty text and the
        // file would count as faulty instead of missing.
        const AirspaceZones zones = AirspaceZones::read([&files](const QString &path) {
            if (!files.contains(path)) {
                throw hv::AssetError("no asset");
            }
            return files.value(path);
        });

        // RJCC at (139.6, 35.6) is left out between the two ZZ codes, although its outline could
        // not be read either: being listed is enough to drop the circle.
        QCOMPARE(describeCircles(zones.controlZoneCircles), describeCircles({{{139.5, 35.5}}, {{139.7, 35.7}}}));
        QCOMPARE(describeOutlines(zones.controlZonePolygons), describeOutlines({{b}, {a}, {c}}));
        QCOMPARE(describeCircles(zones.informationZoneCircles), QString());
        QCOMPARE(describeOutlines(zones.informationZonePolygons), describeOutlines({{c}}));
        // Each of these four files must be reported exactly once, whether it is missing or
        // unreadable.
        const QStringList faulty{control + u"RJCA.json"_s, control + u"RJCC.json"_s, information + u"RJNS.json"_s,
                                 AirspaceZones::informationZoneCircleFile()};
        for (const QString &path : faulty) {
            QVERIFY2(linesNaming(capture, path).size() == 1, qPrintable(path));
        }
    }

    // Whatever folder the build embedded: every file is there and in form.
    void everyEmbeddedFileReadsCleanly()
    {
        // Loads each file directly first, so that a gap is reported with its path. These loads
        // stand before the capture and cannot add lines to it.
        for (const QString &path : AirspaceZones::allFiles()) {
            QVERIFY2(!hv::loadAsset(path).isEmpty(), qPrintable(path));
        }
        const hv::test::DebugPrintCapture capture;
        const AirspaceZones zones = AirspaceZones::read(&hv::loadAsset);
        // A missing or faulty file prints a line, as the tests above establish, so an empty
        // capture shows that none was found.
        QCOMPARE(capture.lines(), QStringList());
        // Each outline file gives at most one polygon, so equal counts mean that no listed file
        // was left out.
        QCOMPARE(zones.controlZonePolygons.size(), AirspaceZones::controlZoneExceptionFiles().size());
        QCOMPARE(zones.informationZonePolygons.size(), AirspaceZones::informationZoneExceptionFiles().size());
        QVERIFY(!zones.controlZoneCircles.isEmpty());
    }

    // The development sample is marked in every file, and the circles drawn from it carry codes that no
    // aerodrome has; the one real code it lists has an outline file and so draws nothing.
    void theSampleIsMarkedAndInvented()
    {
        // The build defines this macro. It must be a string literal, since QStringLiteral does not
        // accept a variable.
        const QDir sample(QStringLiteral(HV_AIRSPACE_SAMPLE_DIR));
        const auto read = [&sample](const QString &path) {
            // Drops the asset prefix to get a path relative to the sample folder:
            // asset/json/control-zone-exceptions/RJTK.json becomes
            // control-zone-exceptions/RJTK.json.
            QFile file(sample.filePath(path.mid(u"asset/json/"_s.size())));
            if (!file.open(QIODevice::ReadOnly)) {
                throw hv::AssetError("no sample file");
            }
            return QString::fromUtf8(file.readAll());
        };
        for (const QString &path : AirspaceZones::allFiles()) {
            const QJsonObject object = QJsonDocument::fromJson(read(path).toUtf8()).object();
            // A missing mark reads as an empty text and fails here too.
            QCOMPARE(object.value(u"sample"_s).toString(), u"development sample, not aeronautical data"_s);
        }
        for (const QString &path :
             {AirspaceZones::controlZoneCircleFile(), AirspaceZones::informationZoneCircleFile()}) {
            const QJsonArray entries =
                QJsonDocument::fromJson(read(path).toUtf8()).object().value(u"airspaceList"_s).toArray();
            int drawn = 0;
            for (const auto &entry : entries) {
                const QString code = entry.toObject().value(u"icaoCode"_s).toString();
                if (code.startsWith(u"ZZ"_s)) {
                    ++drawn;
                } else {
                    // Any code without the ZZ prefix must be this one, and the next check allows
                    // it in the control-zone file alone.
                    QCOMPARE(code, u"RJAA"_s);
                    QVERIFY(path == AirspaceZones::controlZoneCircleFile());
                }
            }
            // With an empty list of outline files no entry is held back, so equal counts show that
            // the sample has no faulty entry.
            QCOMPARE(AirspaceCircle::listFromJson(read(path), {}, path).size(), entries.size());
            QCOMPARE_GE(drawn, 1);
        }
        const AirspaceZones zones = AirspaceZones::read(read);
        // The same file is counted with and without the outline list. The difference must be
        // exactly one, the RJAA entry: four entries would give three circles.
        QCOMPARE(zones.controlZoneCircles.size() + 1,
                 AirspaceCircle::listFromJson(read(AirspaceZones::controlZoneCircleFile()), {}, {}).size());
    }
};

// Starts a QCoreApplication without a window system, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestAirspaceZones)
#include "tst_airspace_zones.moc"
