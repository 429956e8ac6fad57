/*
 * Tests the map tiles of the development server along the whole path: the converter turns a
 * GeoJSON fixture into rings and a prepared file, the renderer draws rings as land and sea, and
 * the server or its program hands the tiles out over HTTP. Expected bytes come from calling the
 * generator or renderer directly, so what is served can be compared exactly. Tests that need a
 * server start one themselves, and cleanup() stops it after each data row. The temporary folder,
 * by contrast, lasts for the whole run and keeps the island's prepared file between tests.
 */
#include <cmath>
#include <numbers>

#include <QFile>
#include <QFuture>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "dev_server.h"
#include "devserver/devserver_program.h"
#include "land_rings.h"
#include "land_tile_renderer.h"
#include "platform/http/http_client.h"
#include "support/http_test_helpers.h"
#include "support/process_runner.h"
#include "tile_generator.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

const QString kTilePath = u"/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/"_s;
// The path comes from the build as a macro, like those of the programs started further down.
const QString kIsland = QStringLiteral(HV_ISLAND_FIXTURE);
// The colours are taken from the renderer, so changing them there does not break these tests.
constexpr QRgb kSea = dev::LandTileRenderer::kSea;
constexpr QRgb kLand = dev::LandTileRenderer::kLand;
// The credit's band at the foot of a tile.
constexpr int kCreditBand = 16;

// A file that can't be opened reads as empty, which the parsers behind it then report as an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops the whole run when the fixture does not parse: this helper returns a value, so QVERIFY
// can't be used in it, and without rings the other results would mean nothing.
QList<dev::LandRing> islandRings()
{
    QString error;
    const auto rings = dev::landRingsFromGeoJson(readAll(kIsland), dev::kLandBox, &error);
    if (!rings) {
        qFatal("the island fixture does not read: %s", qPrintable(error));
    }
    return *rings;
}

// A file holding bytes, or no file when they are empty.
bool writeOrRemove(const QString &path, const QByteArray &bytes)
{
    // Removed first, so that empty bytes really stand for a missing file even when an earlier data
    // row left one at this path.
    QFile::remove(path);
    QFile file(path);
    return bytes.isEmpty() || (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// The island as the server has it: read back from the prepared file, in float32.
QList<dev::LandRing> preparedIslandRings()
{
    QString error;
    // Encoding narrows the coordinates to float32. Tiles compared with the server's have to be
    // drawn from these values, since the exact ones could shift an edge pixel.
    const auto rings = dev::decodeLandRings(dev::encodeLandRings(islandRings()), &error);
    if (!rings) {
        qFatal("the island's prepared form does not read: %s", qPrintable(error));
    }
    return *rings;
}

// Where a place lies on the Web Mercator tiles of a zoom level, worked out here on its own (log(tan + sec)).
struct TilePixel {
    // The tile's column and row; pixel then counts from the tile's top left corner, 0 to 255 each
    // way.
    int x = 0;
    int y = 0;
    QPoint pixel;
};

// Worked for the place 139.3, 35.0 at zoom 8: 319.3 / 360 * 256 = 227.058 and, for the latitude,
// 101.401. That is tile 227/101, and the fractions times 256 give pixel (14, 102).
TilePixel tilePixelOf(double longitude, double latitude, int z)
{
    const double tiles = std::ldexp(1.0, z);
    const double radians = latitude * std::numbers::pi / 180;
    const double fx = (longitude + 180) / 360 * tiles;
    // Mercator's y grows northwards but tile rows grow southwards, hence 1 minus the term.
    // Latitudes near 90 degrees are not handled: the logarithm runs off to infinity there.
    const double fy = (1 - std::log(std::tan(radians) + 1 / std::cos(radians)) / std::numbers::pi) / 2 * tiles;
    const double x = std::floor(fx);
    const double y = std::floor(fy);
    return {static_cast<int>(x), static_cast<int>(y),
            QPoint(static_cast<int>((fx - x) * 256), static_cast<int>((fy - y) * 256))};
}

// How many pixels of the image's foot are darker than both land and sea: the credit's text.
int darkFootPixels(const QImage &image)
{
    int dark = 0;
    // For a 256-pixel tile these are the rows 240 to 255.
    for (int y = image.height() - kCreditBand; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The threshold has to stay below the grey values of kLand and kSea; a darker fill
            // would be counted as text.
            dark += qGray(image.pixel(x, y)) < 150 ? 1 : 0;
        }
    }
    return dark;
}

// The colours of the image that differ from colour, at most a few, for a failure message.
QString otherColours(const QImage &image, QRgb colour)
{
    QStringList found;
    // Both loops stop at three finds, so a wholly wrong image still gives a short message. An
    // empty result means that every pixel matched.
    for (int y = 0; y < image.height() && found.size() < 3; ++y) {
        for (int x = 0; x < image.width() && found.size() < 3; ++x) {
            if (image.pixel(x, y) != colour) {
                found << u"(%1, %2): %3"_s.arg(x).arg(y).arg(QString::number(image.pixel(x, y), 16));
            }
        }
    }
    return found.join(u", ");
}

} // namespace

// Holds the fixture's state: one folder for the run, and a server, a client and a token that
// belong together and are replaced as a set by startServer.
class TestMapTiles final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _folder;
    std::unique_ptr<dev::DevServer> _server;
    std::unique_ptr<HttpClient> _gateway;
    // Issued by the current server and sent with each fetch; a new server means a new token.
    QByteArray _token;

    // Writes the prepared file on first use and returns the same path afterwards, so the tests can
    // run in any order or alone. The QFile closes at the end of its block, before anyone gets the
    // path to read.
    QString islandDataPath()
    {
        const QString path = _folder.filePath(u"island.bin"_s);
        if (!QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(dev::encodeLandRings(islandRings())) < 0) {
                qFatal("cannot write the island's prepared file");
            }
        }
        return path;
    }

    // Starts a server in the given style and points the client at it. Returns false when the
    // server does not start, so callers wrap it in QVERIFY.
    bool startServer(dev::TileStyle style, const QString &landDataPath = {})
    {
        _server = std::make_unique<dev::DevServer>();
        // Port 0 means any free port; the real one is known only after the start, so the client is
        // made afterwards from gatewayOrigin().
        if (!_server->start(
                {.gatewayPort = 0, .authServerPort = 0, .tileStyle = style, .landDataPath = landDataPath})) {
            return false;
        }
        _gateway = std::make_unique<HttpClient>(ClientOptions{_server->gatewayOrigin().toString(), {}, {}, {}});
        _token = _server->issueToken();
        return true;
    }

    // Begins the request and returns at once, which lets a test have several under way. The token
    // is added here; the test for a missing one calls exchange itself.
    QCoro::Task<RawReply> fetch(int z, int x, int y)
    {
        return _gateway->exchange({.path = kTilePath + u"%1/%2/%3.png"_s.arg(z).arg(x).arg(y),
                                   .headers = {{"authorization", "Bearer " + _token}}});
    }

    // The blocking form: runs the event loop until the reply is there or the time limit is up.
    RawReply tile(int z, int x, int y) { return awaitTask(fetch(z, x, y), kTaskLimit); }

private slots:
    void initTestCase() { QVERIFY(_folder.isValid()); }

    // Runs after every test function and every data row. The client goes first, so that it is not
    // left talking to a server that has been destroyed.
    void cleanup()
    {
        _gateway.reset();
        _server.reset();
    }

    // Every pixel of a coded tile has the tile's own colour, exactly: R = x, G = y, B = 20 (z - 5), mod 256.
    void codedTilesNameTheirTile_data()
    {
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("colour");
        // 7252 = 28 * 256 + 84 and 3234 = 12 * 256 + 162, while 20 * (13 - 5) = 160.
        QTest::newRow("base at zoom 13") << 13 << 7252 << 3234 << QColor(84, 162, 160);
        QTest::newRow("zoom 6") << 6 << 57 << 25 << QColor(57, 25, 20);
        QTest::newRow("zoom 17") << 17 << 116415 << 51612 << QColor(191, 156, 240);
        QTest::newRow("wrapping 255 and 256") << 12 << 255 << 256 << QColor(255, 0, 140);
        // 20 * (0 - 5) = -100, which wraps to 156. A plain % in C++ would leave it negative.
        QTest::newRow("below zoom 5 wraps too") << 0 << 0 << 0 << QColor(0, 0, 156);
    }
    void codedTilesNameTheirTile()
    {
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QColor, colour);
        QVERIFY(startServer(dev::TileStyle::coded));
        const RawReply reply = tile(z, x, y);
        QCOMPARE(reply.headers.value("content-type"), QByteArray("image/png"));
        const QImage image = QImage::fromData(reply.body, "PNG");
        QCOMPARE(image.size(), QSize(256, 256));
        // Compares every pixel and not a sample; the PNG is lossless, so no tolerance is needed.
        const QString others = otherColours(image, colour.rgb());
        QVERIFY2(others.isEmpty(), qPrintable(others));
    }

    // The labelled pattern stays what it was: the default, also when land data is given but not chosen.
    void patternTilesStayAsTheyWere_data()
    {
        QTest::addColumn<bool>("withLandData");
        QTest::newRow("default") << false;
        QTest::newRow("chosen with land data") << true;
    }
    void patternTilesStayAsTheyWere()
    {
        QFETCH(bool, withLandData);
        // The second row hands over land data and still asks for the pattern: the explicit style
        // has to win.
        QVERIFY(startServer(dev::TileStyle::pattern, withLandData ? islandDataPath() : QString()));
        QCOMPARE(tile(12, 3637, 1612).body, dev::generateTilePng(12, 3637, 1612));
        // The neighbour must differ, or a server that ignores the coordinates would pass.
        QVERIFY(tile(12, 3637, 1613).body != dev::generateTilePng(12, 3637, 1612));
    }

    // The island's ring and its lagoon stay whole, the islet across the east edge is cut to the box, the islet
    // outside it is dropped, and lines and empty features add nothing.
    void converterKeepsRingsMeetingTheBox()
    {
        // Each ring lists its four corners once, without the closing point that GeoJSON repeats.
        // The third ring ends at longitude 150, the box's east edge. Order matters, as the lists
        // are compared element by element.
        const QList<dev::LandRing> expected{
            {{139.0, 34.0}, {141.0, 34.0}, {141.0, 36.0}, {139.0, 36.0}},
            {{139.6, 34.6}, {140.4, 34.6}, {140.4, 35.4}, {139.6, 35.4}},
            {{149.0, 40.0}, {150.0, 40.0}, {150.0, 41.0}, {149.0, 41.0}},
        };
        QCOMPARE(islandRings(), expected);
    }

    void converterProgramWritesThePreparedFile()
    {
        const QString output = _folder.filePath(u"converted.bin"_s);
        const ProcessResult result = runProcess(QStringLiteral(HV_COASTLINE_CONVERTER), {kIsland, output});
        QVERIFY2(result.finished && result.exitCode == 0, result.standardError.constData());
        // Three rings of four corners each make the 12 points.
        QCOMPARE(result.standardOutput, QByteArray("coastline_converter: 3 rings, 12 points\n"));
        const QByteArray bytes = readAll(output);
        // The program and the library function have to agree byte for byte, so either may prepare
        // the server's file.
        QCOMPARE(bytes, dev::encodeLandRings(islandRings()));
        QString error;
        const auto decoded = dev::decodeLandRings(bytes, &error);
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(decoded->size(), 3);
        // The second corner of the cut islet sits on the box's edge. 150 and 40 are exact in
        // float32, so the comparison holds after decoding.
        QCOMPARE(decoded->at(2).at(1), QPointF(150.0, 40.0));
    }

    void converterProgramRefusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("input"); // empty: no such file
        QTest::addColumn<bool>("withArguments");
        QTest::addColumn<int>("exitCode");
        // Exit code 1 stands for input that can't be read or understood, 2 for a wrong call.
        QTest::newRow("not JSON") << QByteArray("{\"type\": ") << true << 1;
        QTest::newRow("not GeoJSON") << QByteArray(R"({"type": "Topology"})") << true << 1;
        QTest::newRow("position not a pair")
            << QByteArray(R"({"type": "Polygon", "coordinates": [[[1]]]})") << true << 1;
        QTest::newRow("no such file") << QByteArray() << true << 1;
        QTest::newRow("no arguments") << QByteArray() << false << 2;
    }
    void converterProgramRefusesBadInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, withArguments);
        QFETCH(int, exitCode);
        const QString inputPath = _folder.filePath(u"bad.geojson"_s);
        QVERIFY(writeOrRemove(inputPath, input));
        const QString output = _folder.filePath(u"refused.bin"_s);
        const ProcessResult result = runProcess(QStringLiteral(HV_COASTLINE_CONVERTER),
                                                withArguments ? QStringList{inputPath, output} : QStringList{});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY(!result.standardError.isEmpty());
        // A refusal must not leave an output file behind, not even a partial one. All rows share
        // this path, so a leftover would fail the later rows too.
        QVERIFY(!QFile::exists(output));
    }

    void preparedFileRefusesDamage_data()
    {
        const QByteArray whole = dev::encodeLandRings(islandRings());
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Swaps the first eight bytes and keeps the rest intact, so the magic alone can be the
        // reason for the refusal.
        QTest::newRow("other magic") << QByteArray("HVLAND02") + whole.mid(8);
        QTest::newRow("cut in a ring") << whole.chopped(1);
        QTest::newRow("cut after a count") << whole.left(16);
        // Surplus data is refused as well: a file has to end exactly where its last ring does.
        QTest::newRow("bytes after the rings") << whole + '\0';
    }
    void preparedFileRefusesDamage()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        // Refusal is an empty optional together with a message; the message is checked because the
        // server's own error depends on having one.
        QVERIFY(!dev::decodeLandRings(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    // Pixels far from any shore: land between the island's shore and its lagoon, sea in the lagoon (wound as the
    // shore is, so only the even-odd rule makes it a hole) and around, the islet cut at the box's east edge, and
    // nothing of the islet outside the box.
    void landTilesShowLandAndSea_data()
    {
        QTest::addColumn<int>("z");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QRgb>("colour");
        const struct {
            const char *name;
            double longitude;
            double latitude;
            QRgb colour;
        } places[] = {
            {"island", 139.3, 35.0, kLand},
            {"lagoon (hole)", 140.0, 35.0, kSea},
            {"open sea in the box", 142.5, 35.0, kSea},
            {"islet inside the box", 149.7, 40.5, kLand},
            {"islet beyond the box", 150.3, 40.5, kSea},
            {"dropped islet", 100.5, 10.5, kSea},
        };
        // Two zooms for each place: at 8 a tile spans about 1.4 degrees of longitude and mixes
        // land and sea, at 12 about 0.09, so a tile can lie wholly inside one shape.
        for (const int z : {8, 12}) {
            for (const auto &place : places) {
                QTest::addRow("%s, zoom %d", place.name, z) << z << place.longitude << place.latitude << place.colour;
            }
        }
    }
    void landTilesShowLandAndSea()
    {
        QFETCH(int, z);
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(QRgb, colour);
        const TilePixel at = tilePixelOf(longitude, latitude, z);
        // Guards the test's own choice of places: the credit stands in the bottom 16 rows of tiles
        // whose x and y both divide by 4, and a sample falling there could hit text instead of
        // land or sea.
        QVERIFY(at.pixel.y() < 256 - kCreditBand || at.x % 4 != 0 || at.y % 4 != 0);
        const dev::LandTileRenderer renderer(islandRings());
        const QImage image = renderer.render(z, at.x, at.y);
        QCOMPARE(image.pixel(at.pixel), colour);
    }

    void landTileOutsideTheBoxIsSea()
    {
        const dev::LandTileRenderer renderer(islandRings());
        const TilePixel at = tilePixelOf(100.5, 10.5, 8); // the dropped islet, in a tile without the credit
        // The place falls in tile 199/120. 120 divides by 4 but 199 does not, so no credit
        // disturbs the plain colour.
        QVERIFY(at.x % 4 != 0 || at.y % 4 != 0);
        const QString others = otherColours(renderer.render(8, at.x, at.y), kSea);
        QVERIFY2(others.isEmpty(), qPrintable(others));
    }

    void landTilesCarryTheCreditEveryFourthTile_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("credited");
        // 228 and 100 both divide by 4. The two uncredited rows step just one coordinate on, which
        // shows that both have to fit.
        QTest::newRow("on the island") << 228 << 100 << true;
        QTest::newRow("open sea") << 200 << 120 << true;
        QTest::newRow("next column") << 229 << 100 << false;
        QTest::newRow("next row") << 228 << 101 << false;
    }
    void landTilesCarryTheCreditEveryFourthTile()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, credited);
        const dev::LandTileRenderer renderer(islandRings());
        const int dark = darkFootPixels(renderer.render(8, x, y));
        // Asks for more than 20 dark pixels rather than an exact number, as the text's shape
        // depends on the font. Without the credit there must be none at all.
        QVERIFY2(credited ? dark > 20 : dark == 0, qPrintable(QString::number(dark)));
    }

    // One tile gives the same bytes on every call, from any renderer, on any thread.
    void landTilesAreTheSameEveryTime()
    {
        const QList<dev::LandRing> rings = islandRings();
        const dev::LandTileRenderer renderer(rings);
        const QByteArray first = renderer.renderPng(8, 228, 100);
        QCOMPARE(renderer.renderPng(8, 228, 100), first);
        QFuture<QByteArray> other =
            QtConcurrent::run([rings] { return dev::LandTileRenderer(rings).renderPng(8, 228, 100); });
        // Waits with the event loop running and gives up after 10 seconds; result() alone would
        // block without a limit.
        QVERIFY(QTest::qWaitFor([&other] { return other.isFinished(); }, 10000));
        QCOMPARE(other.result(), first);
        // A different tile has to give different bytes, otherwise a constant answer would satisfy
        // the checks above.
        QVERIFY(renderer.renderPng(8, 228, 101) != first);
    }

    // Through the server: the drawn bytes, the same from the cache, to requests waiting together and to a fresh
    // server; the bearer check stays in front.
    void serverAnswersWithLandTiles()
    {
        const QString path = islandDataPath();
        QVERIFY(startServer(dev::TileStyle::land, path));
        // Tile 227/101 covers longitudes 139.2 to 140.6 and takes in the lagoon and the land
        // around it, so a wrong drawing would show.
        const QByteArray drawn = dev::LandTileRenderer(preparedIslandRings()).renderPng(8, 227, 101);
        // A QCoro task starts running when it is called, so both requests are on their way before
        // the first is awaited.
        QCoro::Task<RawReply> first = fetch(8, 227, 101);
        QCoro::Task<RawReply> second = fetch(8, 227, 101);
        QCOMPARE(awaitTask(std::move(first), kTaskLimit).body, drawn);
        QCOMPARE(awaitTask(std::move(second), kTaskLimit).body, drawn);
        // Asked again once the tile has been answered, this reply can come from the cache and has
        // to be identical.
        QCOMPARE(tile(8, 227, 101).body, drawn);
        // Sent without the authorization header. The tile has been drawn by now, so this also
        // shows that a cached tile is not given out without a token.
        const auto refused = failureOf(_gateway->exchange({.path = kTilePath + u"8/227/101.png"_s}));
        QVERIFY(refused);
        QCOMPARE(refused->statusCode(), 401);

        QVERIFY(startServer(dev::TileStyle::land, path));
        QCOMPARE(tile(8, 227, 101).body, drawn);
    }

    void faultRulesApplyToLandTiles()
    {
        QVERIFY(startServer(dev::TileStyle::land, islandDataPath()));
        const QByteArray whole = dev::LandTileRenderer(preparedIslandRings()).renderPng(8, 227, 101);
        dev::FaultRule rule;
        // The prefix covers the tile path, and times = 1 uses the rule up on the first request.
        rule.pathPrefix = "/heli/proxy/";
        rule.action = dev::FaultRule::Action::truncate;
        rule.times = 1;
        _server->faults().add(rule);
        // Truncating sends the first half of the body, the size divided by 2 and rounded down.
        QCOMPARE(tile(8, 227, 101).body, whole.left(whole.size() / 2));
        QCOMPARE(tile(8, 227, 101).body, whole); // the cache kept the whole tile
    }

    void serverRefusesUnreadableLandData_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no such file
        QTest::newRow("no such file") << QByteArray();
        // The GeoJSON is valid land data, but the server reads the prepared form alone and does
        // not convert.
        QTest::newRow("GeoJSON instead of the prepared file") << readAll(kIsland);
    }
    void serverRefusesUnreadableLandData()
    {
        QFETCH(QByteArray, bytes);
        const QString path = _folder.filePath(u"unreadable.bin"_s);
        QVERIFY(writeOrRemove(path, bytes));
        // A local server instead of startServer, because its error text is needed after the failed
        // start.
        dev::DevServer server;
        QVERIFY(!server.start(
            {.gatewayPort = 0, .authServerPort = 0, .tileStyle = dev::TileStyle::land, .landDataPath = path}));
        // The message has to say which input was at fault, not merely that the start failed.
        QVERIFY2(server.errorString().contains(u"land data"), qPrintable(server.errorString()));
    }

    // The program's switches: style names, land by default with land data, and refusals.
    void programTakesTileSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // 0: serves
        QTest::addColumn<QString>("style");
        QTest::newRow("coded") << QStringList{u"--tile-style"_s, u"coded"_s} << 0 << u"coded"_s;
        // "island" and "missing.bin" are placeholders that the test swaps for real paths. The
        // words land and --land-data do not contain "island", so the swap leaves them alone.
        QTest::newRow("land data alone") << QStringList{u"--land-data"_s, u"island"_s} << 0 << u"land"_s;
        // Exit code 2 marks arguments that make no sense by themselves; 1 marks a file that can't
        // be read.
        QTest::newRow("unknown style") << QStringList{u"--tile-style"_s, u"hills"_s} << 2 << QString();
        QTest::newRow("land without data") << QStringList{u"--tile-style"_s, u"land"_s} << 2 << QString();
        QTest::newRow("missing land data") << QStringList{u"--land-data"_s, u"missing.bin"_s} << 1 << QString();
    }
    void programTakesTileSwitches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, style);
        arguments.replaceInStrings(u"island"_s, islandDataPath());
        arguments.replaceInStrings(u"missing.bin"_s, _folder.filePath(u"missing.bin"_s));
        DevServerProgram program(QStringLiteral(HV_DEVSERVER), arguments);
        // A refused start has to end by itself, within 10 seconds, and print nothing on standard
        // output, where a script would look for the addresses.
        if (exitCode != 0) {
            QVERIFY(program.process().waitForFinished(10000));
            QCOMPARE(program.process().exitCode(), exitCode);
            QVERIFY(program.process().readAllStandardOutput().isEmpty());
            return;
        }
        QStringList ports;
        for (const QString &line : program.firstLines()) {
            // The port is what follows the last colon, so the text before it may contain colons of
            // its own. The gateway's line comes first, the auth server's second.
            ports << line.section(u':', -1);
        }
        QCOMPARE(ports.size(), 2);
        // The server runs in another process, so the token is fetched through the auth port
        // instead of from _server.
        _token = DevServerProgram::demoToken(ports.at(1));
        _gateway = std::make_unique<HttpClient>(ClientOptions{u"http://127.0.0.1:"_s + ports.at(0), {}, {}, {}});
        const QByteArray body = tile(8, 227, 101).body;
        if (style == u"coded") {
            QCOMPARE(body, dev::generateCodedTilePng(8, 227, 101));
        } else {
            // Land data without a style ends up here, which shows that the file alone switches the
            // style to land.
            QCOMPARE(body, dev::LandTileRenderer(preparedIslandRings()).renderPng(8, 227, 101));
        }
    }

    void helpCreditsOpenStreetMap()
    {
        const ProcessResult result = runProcess(QStringLiteral(HV_DEVSERVER), {u"--help"_s});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        // Decoded first, because the © sign takes two bytes in UTF-8 and is compared as a
        // character here.
        QVERIFY2(QString::fromUtf8(result.standardOutput).contains(u"© OpenStreetMap contributors"),
                 result.standardOutput.constData());
        QVERIFY(result.standardOutput.contains("ODbL"));
    }
};

// The class with Q_OBJECT stands in this .cpp, so moc's output has to be included after it;
// without that its meta-object would be missing at link time.
QTEST_MAIN(TestMapTiles)
#include "tst_map_tiles.moc"
