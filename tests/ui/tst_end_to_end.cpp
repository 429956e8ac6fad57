// The real program under Xvfb against the development server: a demo account typed into the login screen
// signs in, the first-time setup fills the database and the map page opens; the map shows the base's tiles,
// pans and zooms, and shows the same tiles from its cache once the server is gone; the rendezvous points
// around the base show, a right click drops the coordinate pin, and the float menu leads through the caution
// placing to the caution form; the rendezvous-point search finds a point and centres the map on it; the
// extended menu's logout then leads back to the login screen. Between them runs the whole road of a place into
// the flight memo: found on the map, pinned, picked into today's memo, saved on the server and shown again
// offline after a restart.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QDate>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "common/extension/deg_min_sec_extension.h"
#include "dev_server.h"
#include "model/entity/deg_min_sec.h"
#include "model/map/map_painter_information.h"
#include "support/end_to_end_rig.h"
#include "support/process_runner.h"

using namespace Qt::StringLiterals;
using hv::MapPainterInformation;
using hv::test::EndToEndRig;

namespace {

constexpr QSize kWindow(1920, 1038);
const QPoint kCentre(kWindow.width() / 2, kWindow.height() / 2);

const QColor kMenuBackground(0x1B, 0x1B, 0x1B);
// Where the colour checks look at the float menu, 48 px from the right and 24 from the bottom (a point of its
// circle below the glyph), and at its choice above it: the registration pill 18 px above the close button (a
// point of its left end). The clicks find the buttons by name.
constexpr QPoint kFloatMenu(kWindow.width() - 48 - 40, kWindow.height() - 24 - 10);
constexpr QPoint kCautionRegistration(kWindow.width() - 48 - 197 + 14, kWindow.height() - 24 - 80 - 18 - 28);
// The development server's colour sample "5" near the cs demo base: its bubble is green.
constexpr QPointF kOracleOffset(-0.035, 0.005);
const QColor kOracleBubble(0xB9, 0xFF, 0xD1);
// A searched point's bubble.
const QColor kSearchedBubble(0x00, 0x85, 0xFF);
// The coordinate pin's add button, from the point of the pin: at the right end of the wider bubble that offers
// it, with a point of its white fill beside its glyph, where the narrow bubble has its blue copy button; and a
// point of the copy button's fill, which moves left to make room.
constexpr QPoint kPinAddButton(114, -54);
constexpr QPoint kPinAddButtonFill(99, -54);
constexpr QPoint kPinCopyButtonFill(52, -54);

// The first location found below `value`: the user's base in the stored account attributes.
std::optional<QPointF> baseIn(const QJsonValue &value)
{
    if (value.isString()) {
        const QJsonDocument nested = QJsonDocument::fromJson(value.toString().toUtf8());
        return nested.isObject() ? baseIn(nested.object()) : nested.isArray() ? baseIn(nested.array()) : std::nullopt;
    }
    if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray()) {
            if (const auto base = baseIn(entry)) {
                return base;
            }
        }
        return std::nullopt;
    }
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonObject location = object.value(u"location"_s).toObject();
    if (location.value(u"latitude"_s).isDouble() && location.value(u"longitude"_s).isDouble()) {
        return QPointF(location.value(u"longitude"_s).toDouble(), location.value(u"latitude"_s).toDouble());
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto base = baseIn(it.value())) {
            return base;
        }
    }
    return std::nullopt;
}

// The development server's coded tile: R = x mod 256, G = y mod 256, B = 20 (z - 5).
QColor codedColour(const MapPainterInformation &viewport, QPoint at)
{
    const int zoom = viewport.zoomLevel();
    const auto tileX = MapPainterInformation::pixelXOfLongitude(viewport.calcLonFromOffset(at.x()), zoom) / 256;
    const auto tileY = MapPainterInformation::pixelYOfLatitude(viewport.calcLatFromOffset(at.y()), zoom) / 256;
    return QColor(int(tileX % 256), int(tileY % 256), 20 * (zoom - 5));
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of points spread over the map that show the tile the viewport puts there. Markers, controls and
// airspace outlines lie over some: a zone's translucent blue is accepted, anything else counts as a miss.
double tilesInPlace(const QImage &window, const MapPainterInformation &viewport)
{
    const QColor zone(0x00, 0x85, 0xFF);
    int matches = 0;
    int samples = 0;
    for (int y = 100; y < kWindow.height(); y += 100) {
        for (int x = 200; x < kWindow.width() - 100; x += 150) {
            const QPoint at(x, y);
            ++samples;
            const QColor tile = codedColour(viewport, at);
            const QColor blended(qRound(tile.red() * 0.8 + zone.red() * 0.2),
                                 qRound(tile.green() * 0.8 + zone.green() * 0.2),
                                 qRound(tile.blue() * 0.8 + zone.blue() * 0.2));
            const QColor shown = window.pixelColor(at);
            matches += near(shown, tile, 2) || near(shown, blended, 4) ? 1 : 0;
        }
    }
    return double(matches) / samples;
}

// A run of bubble blue 40 px long just above the centre: the searched point's bubble, not an airspace outline.
bool searchedBubbleAboveCentre(const QImage &window)
{
    for (int y = kCentre.y() - 120; y < kCentre.y(); ++y) {
        int run = 0;
        for (int x = kCentre.x() - 100; x < kCentre.x() + 100; ++x) {
            run = near(window.pixelColor(x, y), kSearchedBubble, 3) ? run + 1 : 0;
            if (run >= 40) {
                return true;
            }
        }
    }
    return false;
}

// Today's memo in the server's change list of flight memos: the one whose takeoffDate is today's date.
std::optional<QJsonObject> todaysMemoIn(const QByteArray &changeList)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const QJsonValue &memo : QJsonDocument::fromJson(changeList).object().value(u"flightMemos"_s).toArray()) {
        if (memo.toObject().value(u"takeoffDate"_s).toString().startsWith(today)) {
            return memo.toObject();
        }
    }
    return std::nullopt;
}

QStringList namesOf(const QJsonArray &entries)
{
    QStringList names;
    for (const QJsonValue &entry : entries) {
        names << entry.toObject().value(u"rendezvousPointName"_s).toString();
    }
    return names;
}

// Each entry as "name latitude longitude".
QStringList describe(const QJsonArray &entries)
{
    QStringList described;
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        described << u"%1 %2 %3"_s.arg(object.value(u"rendezvousPointName"_s).toString())
                         .arg(object.value(u"latitude"_s).toDouble(), 0, 'g', 17)
                         .arg(object.value(u"longitude"_s).toDouble(), 0, 'g', 17);
    }
    return described;
}

// A coordinate as the memo's coordinate tab shows it and "登録" writes it: to the whole second.
double toTheSecond(const hv::DegMinSecTexts &texts)
{
    return texts.degree.toDouble() + texts.minute.toDouble() / 60 + texts.second.toDouble() / 3600;
}

} // namespace

class TestEndToEnd final : public QObject
{
    Q_OBJECT

private:
    EndToEndRig _rig{QStringLiteral(HV_HOVANTA), QStringLiteral(HV_DEVSERVER)};
    // Today's memo's entries as the whole road left them on the server.
    QJsonArray _savedEntries;

    bool saveWindow(const QString &step)
    {
        return _rig.grabWindow().save(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_"_s + step + u".png"_s));
    }

    bool waitForWindow(const std::function<bool(const QImage &)> &test)
    {
        return QTest::qWaitFor(
            [&] {
                const QImage window = _rig.grabWindow();
                return !window.isNull() && test(window);
            },
            EndToEndRig::kLimitMs);
    }

    // The rail's "検索" with the colour sample "5": point 90 of the server's default 100, GPS number GPS000090
    // (typed in ASCII: xdotool drops kanji). A tap on the one result, "検索結果：1件", centres the map on it;
    // the form stays open. `step` names the screenshots.
    bool searchTheColourSampleFromTheRail(const QString &step)
    {
        return _rig.click(u"searchMenu"_s) && _rig.click(u"rpSearchCondition/gpsNumberField"_s) &&
               _rig.typeText(u"GPS000090"_s) && _rig.waitUntilSettled() && saveWindow(step + u"_form"_s) &&
               _rig.click(u"rpSearchCondition/rpSearchButton"_s) &&
               _rig.waitForShown(u"rpSearchResult/rpResultList"_s) && _rig.waitUntilSettled() &&
               saveWindow(step + u"_results"_s) &&
               _rig.clickInside(u"rpSearchResult/rpResultList"_s, QPoint(120, 40)) &&
               _rig.waitForGone(u"rpSearchResult"_s);
    }

    // Today's memo as the server keeps it, from its change list.
    std::optional<QJsonObject> serversTodaysMemo()
    {
        const std::optional<QByteArray> changes =
            _rig.getAsDemoUser(hv::test::DemoRole::cs, u"/heli/api/v1/flight-memos/diff"_s);
        return changes ? todaysMemoIn(*changes) : std::nullopt;
    }

    // The entries of the newest memo in the program's store, today's; none when it cannot be read.
    QJsonArray storedTodaysEntries()
    {
        const hv::test::ProcessResult stored = hv::test::runProcess(
            u"sqlite3"_s,
            {_rig.storeFile(), u"SELECT destinations FROM FlightMemo ORDER BY takeoffDate DESC LIMIT 1"_s}, {});
        if (!stored.finished || stored.exitCode != 0) {
            qWarning() << stored.standardError;
            return {};
        }
        return QJsonDocument::fromJson(stored.standardOutput.trimmed()).array();
    }

    qsizetype requestsStartingWith(const QString &start)
    {
        const QStringList requests = _rig.loggedRequests();
        return std::count_if(requests.cbegin(), requests.cend(),
                             [&start](const QString &request) { return request.startsWith(start); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");
        QVERIFY2(_rig.startDisplay(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startDevServer({u"--tile-style"_s, u"coded"_s}), qPrintable(_rig.lastError()));
    }

    void cleanupTestCase() { QVERIFY2(_rig.end(), qPrintable(_rig.lastError())); }

    void aDemoAccountTypedIntoTheLoginScreenReachesTheMapPage()
    {
        QVERIFY2(_rig.startProgram(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.signInWithDemoAccount(), qPrintable(_rig.lastError()));

        QTRY_VERIFY_WITH_TIMEOUT(_rig.preferences().value(u"did_setup_local_db"_s) == QJsonValue(true),
                                 EndToEndRig::kLimitMs);
        const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
        const QJsonObject stored = _rig.preferences();
        QCOMPARE(stored.value(u"company_id"_s).toString(), demo.companyId);
        QCOMPARE(stored.value(u"role"_s).toString(), demo.role);
        QVERIFY2(!stored.contains(u"access_token"_s), "the token belongs in the keyring");

        for (const QString &request : {u"POST /connect/token/short 200"_s, u"GET /heli/api/v1/version"_s,
                                       u"GET /heli/api/v1/account/account-attributes"_s,
                                       u"GET /account/api/heli/company/v1/users/emergency 200"_s}) {
            QVERIFY2(_rig.anyRequestStartsWith(request),
                     qPrintable(request + u" is not in the log:\n"_s + _rig.loggedRequests().join(u'\n')));
        }
        QVERIFY2(_rig.waitForShown(u"SetupLocalDbPage/finishedCheckImage"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError())); // the done state paints
        QVERIFY(_rig.pressKey(u"Return"_s));                             // "閉じる" holds the focus
        QVERIFY2(_rig.waitForGone(u"SetupLocalDbPage"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"mapPage"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.screenshot(QStringLiteral(HV_SCREENSHOT)), qPrintable(_rig.lastError()));
        QVERIFY(_rig.programRunning());
    }

    // The fill brought today's memo of the base; the panel edits it and saves it on the server, and a save the
    // server refuses is shown and sent again by the next 保存. The panel closes again for the map's tests below.
    void theFlightMemoPanelSavesTodaysMemo()
    {
        const auto shot = [this](const QString &step) {
            return _rig.screenshot(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_memo_"_s + step + u".png"_s));
        };
        QVERIFY2(_rig.click(u"flightMemoMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"FlightMemoHome"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY(shot(u"today"_s));
        QVERIFY2(_rig.click(u"startEditing"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"addBase"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY(shot(u"editing"_s));
        QVERIFY2(_rig.click(u"saveFlightMemo"_s), qPrintable(_rig.lastError()));
        QTRY_VERIFY2_WITH_TIMEOUT(_rig.anyRequestStartsWith(u"PATCH /heli/api/v1/flight-memos 200"_s),
                                  qPrintable(_rig.loggedRequests().join(u'\n')), EndToEndRig::kLimitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(_rig.anyRequestStartsWith(u"GET /heli/api/v1/flight-memos/diff?updatedAt=2"_s),
                                  qPrintable(_rig.loggedRequests().join(u'\n')), EndToEndRig::kLimitMs);

        QVERIFY(_rig.addFault(QJsonObject{{u"method"_s, u"PATCH"_s},
                                          {u"path"_s, u"/heli/api/v1/flight-memos"_s},
                                          {u"action"_s, u"status"_s},
                                          {u"status"_s, 500}}));
        QVERIFY2(_rig.click(u"startEditing"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"addBase"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"saveFlightMemo"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"errorDialog"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY(shot(u"refused"_s));
        QVERIFY(_rig.clearFaults());
        QVERIFY2(_rig.click(u"errorDialog/closeButton"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"errorDialog"_s), qPrintable(_rig.lastError()));
        // The refused addition stays saved in the program: the next 保存, with nothing new, sends it.
        const auto patched = [this] {
            const QStringList requests = _rig.loggedRequests();
            return std::count_if(requests.cbegin(), requests.cend(), [](const QString &request) {
                return request.startsWith(u"PATCH /heli/api/v1/flight-memos 200"_s);
            });
        };
        QVERIFY2(_rig.click(u"startEditing"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"saveFlightMemo"_s), qPrintable(_rig.lastError()));
        QTRY_VERIFY2_WITH_TIMEOUT(patched() == 2, qPrintable(_rig.loggedRequests().join(u'\n')), EndToEndRig::kLimitMs);
        QVERIFY2(_rig.click(u"flightMemoMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"FlightMemoHome"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY(_rig.programRunning());
    }

    // A save on its way when the program is asked to end reaches the server first: with the memo pulls held by the
    // server, the program's end waits for the PATCH and the pull after it, and then comes as usual, exit status 0.
    // Started again, the program shows the saved memo from its store; the tests below go on from there.
    void aSaveOnItsWayReachesTheServerBeforeTheEnd()
    {
        const std::optional<QJsonObject> before = serversTodaysMemo();
        QVERIFY2(before, "the server holds no memo of today");
        const qsizetype saves = requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s);
        QVERIFY2(_rig.click(u"flightMemoMenu"_s) && _rig.waitForShown(u"FlightMemoHome"_s) &&
                     _rig.click(u"startEditing"_s) && _rig.click(u"addBase"_s),
                 qPrintable(_rig.lastError()));
        QVERIFY(_rig.addFault(QJsonObject{{u"method"_s, u"GET"_s},
                                          {u"path"_s, u"/heli/api/v1/flight-memos/diff"_s},
                                          {u"action"_s, u"delay"_s},
                                          {u"ms"_s, 1000}}));
        QVERIFY2(_rig.click(u"saveFlightMemo"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.stopProgram(), qPrintable(_rig.lastError()));
        QVERIFY(_rig.clearFaults());

        QCOMPARE(requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s), saves + 1);
        const std::optional<QJsonObject> after = serversTodaysMemo();
        QVERIFY(after);
        const QJsonArray entries = after->value(u"destinations"_s).toArray();
        QCOMPARE(entries.size(), before->value(u"destinations"_s).toArray().size() + 1);
        QCOMPARE(describe(storedTodaysEntries()), describe(entries));
        QVERIFY2(_rig.startProgram() && _rig.waitForShown(u"mapPage"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
    }

    // The whole road of a place into the memo, with the server: the rail's search finds the colour sample and
    // centres the map on it at zoom 13; the coordinate pin dropped beside it goes to the end of today's memo; the
    // memo's picker shows the side panel's conditions on "RP検索", its results' arrow ends the pick, and a
    // result tapped in a wider search (a point without position among them, with "-") is appended; that entry's
    // coordinate tab, filled from it, moves it by a minute under its own name; "保存" leaves every entry on the
    // server in order. The map goes back to the base for the map's tests below; after their offline restart the
    // memo shows again (further below).
    void aPlaceFoundOnTheMapGoesIntoTheSavedMemo()
    {
        const std::optional<QPointF> base = baseIn(_rig.preferences());
        QVERIFY2(base, "the stored account attributes name no base");
        const std::optional<QJsonObject> before = serversTodaysMemo();
        QVERIFY2(before, "the server holds no memo of today");
        const QJsonArray earlier = before->value(u"destinations"_s).toArray();
        const qsizetype pinned = earlier.size();
        const qsizetype picked = pinned + 1;
        const auto isBase = [&base](const QJsonValue &entry) {
            return std::abs(entry.toObject().value(u"latitude"_s).toDouble() - base->y()) < 1e-9 &&
                   std::abs(entry.toObject().value(u"longitude"_s).toDouble() - base->x()) < 1e-9;
        };
        const qsizetype baseIndex = std::find_if(earlier.begin(), earlier.end(), isBase) - earlier.begin();
        QVERIFY2(baseIndex < pinned, "the memo's test above left no base entry");
        const QPointF sample = *base + kOracleOffset;

        // Found from the rail: the map centres on the sample at zoom 13 with the searched marker.
        QVERIFY2(searchTheColourSampleFromTheRail(u"road_search"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"searchMenu"_s) && _rig.waitForGone(u"rpSearchCondition"_s), qPrintable(_rig.lastError()));
        MapPainterInformation atSample(sample.y(), sample.x());
        atSample.setDeviceSize(kWindow.width(), kWindow.height());
        atSample.forceMove(sample.y(), sample.x());
        QCOMPARE(atSample.zoomLevel(), 13);
        const bool found = waitForWindow([&](const QImage &window) {
            return searchedBubbleAboveCentre(window) && tilesInPlace(window, atSample) >= 0.7;
        });
        saveWindow(u"road_found"_s);
        QVERIFY2(found, "the map is not centred on the sample at zoom 13 with its searched marker");

        // A right click beside it drops the coordinate pin, whose bubble offers the add button.
        const QPoint pinAt = kCentre + QPoint(250, 150);
        QVERIFY2(_rig.clickMouse(pinAt, 3, 1), qPrintable(_rig.lastError()));
        const bool addable = waitForWindow([&](const QImage &window) {
            return near(window.pixelColor(pinAt + kPinAddButtonFill), Qt::white, 2) &&
                   near(window.pixelColor(pinAt + kPinCopyButtonFill), kSearchedBubble, 3);
        });
        saveWindow(u"road_pin"_s);
        QVERIFY2(addable, "the pin offers no add button");
        const qsizetype savesBefore = requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s);
        QVERIFY2(_rig.clickMouse(pinAt + kPinAddButton, 1, 1), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"mapNotification"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        saveWindow(u"road_pin_added"_s);
        QTRY_VERIFY2_WITH_TIMEOUT(requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s) > savesBefore,
                                  "the pin's entry was not saved", EndToEndRig::kLimitMs);

        // The memo ends with the pin's entry and its leg.
        QVERIFY2(_rig.click(u"flightMemoMenu"_s) && _rig.waitForShown(u"FlightMemoHome"_s),
                 qPrintable(_rig.lastError()));
        const auto entry = [](qsizetype index) { return u"FlightMemoHome/DestinationItem%1"_s.arg(index); };
        QVERIFY2(_rig.waitForShown(entry(pinned) + u"/legText"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        QVERIFY(!_rig.isShown(entry(picked)));
        saveWindow(u"road_memo"_s);

        // The picker opens on "RP検索" with the side panel's GPS number; the results' arrow ends the pick.
        QVERIFY2(_rig.click(u"startEditing"_s) && _rig.click(u"EmptyDestinationItem/addDestination"_s),
                 qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"DestinationSearchPage/rpSearchCondition/gpsNumberField"_s) &&
                     _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_picker"_s);
        QVERIFY2(_rig.click(u"DestinationSearchPage/rpSearchButton"_s), qPrintable(_rig.lastError()));
        const QString results = u"DestinationSearchResultPage/destinationResultList"_s;
        QVERIFY2(_rig.waitForShown(results) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        saveWindow(u"road_results"_s);
        QVERIFY2(_rig.click(u"DestinationSearchResultPage/FlightMemoBackArrow"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"DestinationSearchResultPage"_s), qPrintable(_rig.lastError()));
        QVERIFY(!_rig.isShown(u"DestinationSearchPage"_s));
        QVERIFY(!_rig.isShown(entry(picked)));

        // Again, with a fragment that also finds the point without position (GPS000098, listed last with "-"):
        // the sample leads the list by its management code and is appended.
        QVERIFY2(_rig.click(u"EmptyDestinationItem/addDestination"_s) &&
                     _rig.click(u"DestinationSearchPage/rpSearchCondition/gpsNumberField"_s) &&
                     _rig.pressKey(u"ctrl+a"_s) && _rig.typeText(u"GPS00009"_s) &&
                     _rig.click(u"DestinationSearchPage/rpSearchButton"_s) && _rig.waitForShown(results) &&
                     _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_results_wide"_s);
        QVERIFY2(_rig.scrollInside(results, QPoint(120, 200), 30), qPrintable(_rig.lastError()));
        saveWindow(u"road_results_wide_end"_s);
        QVERIFY2(_rig.scrollInside(results, QPoint(120, 200), -30), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.clickInside(results, QPoint(120, 40)), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"DestinationSearchResultPage"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(entry(picked) + u"/legText"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_picked"_s);

        // Its "編集" and "座標検索": the fields and the name filled from the entry; a minute typed in digit mode;
        // "検索" pins the point, "登録" replaces the entry under its name.
        QVERIFY2(_rig.click(entry(picked) + u"/editDestination"_s) &&
                     _rig.click(u"DestinationSearchPage/destinationCoordinateTab"_s),
                 qPrintable(_rig.lastError()));
        const QString page = u"FlightMemoEditCoordinatePage/"_s;
        QVERIFY2(_rig.waitForShown(page + u"latitudeMinuteField/dropdown"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_coordinate_filled"_s);
        const hv::DegMinSecTexts latitude =
            hv::DegMinSecExtension::displayEachValue(hv::DegMinSec::fromLatLon(sample.y()));
        const hv::DegMinSecTexts longitude =
            hv::DegMinSecExtension::displayEachValue(hv::DegMinSec::fromLatLon(sample.x()));
        const hv::DegMinSecTexts moved{latitude.degree, latitude.minute == u"30"_s ? u"31"_s : u"30"_s,
                                       latitude.second};
        QVERIFY2(_rig.click(page + u"textEditModeSwitch"_s) && _rig.click(page + u"latitudeMinuteField/textBox"_s) &&
                     _rig.pressKey(u"ctrl+a"_s) && _rig.typeText(moved.minute) && _rig.pressKey(u"Tab"_s) &&
                     _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_coordinate_digits"_s);
        QVERIFY2(_rig.click(page + u"coordinateSearchButton"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_coordinate_pinned"_s);
        QVERIFY2(_rig.click(page + u"FlightMemoEditCoordinateHeaderView/coordinateRegisterButton"_s) &&
                     _rig.waitForGone(u"DestinationSearchPage"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        QVERIFY(_rig.isShown(entry(picked)));
        QVERIFY(!_rig.isShown(entry(picked + 1)));
        saveWindow(u"road_coordinate_registered"_s);

        // "保存": the server's memo holds every entry in order, and the program pulled the change list after it.
        const qsizetype pulls = requestsStartingWith(u"GET /heli/api/v1/flight-memos/diff?updatedAt="_s);
        const qsizetype saves = requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s);
        QVERIFY2(_rig.click(u"saveFlightMemo"_s), qPrintable(_rig.lastError()));
        QTRY_VERIFY2_WITH_TIMEOUT(requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s) > saves,
                                  qPrintable(_rig.loggedRequests().join(u'\n')), EndToEndRig::kLimitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(requestsStartingWith(u"GET /heli/api/v1/flight-memos/diff?updatedAt="_s) > pulls,
                                  qPrintable(_rig.loggedRequests().join(u'\n')), EndToEndRig::kLimitMs);
        QVERIFY2(_rig.waitForShown(u"startEditing"_s) && _rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        saveWindow(u"road_saved"_s);
        const std::optional<QJsonObject> after = serversTodaysMemo();
        QVERIFY(after);
        const QJsonArray entries = after->value(u"destinations"_s).toArray();
        const QStringList added{u"(座標指定)"_s, u"色見本5"_s};
        QCOMPARE(namesOf(entries), namesOf(earlier) + added);
        QCOMPARE(describe(entries).mid(0, pinned), describe(earlier));
        const QJsonObject pin = entries.at(pinned).toObject();
        QVERIFY(std::abs(pin.value(u"latitude"_s).toDouble() - atSample.calcLatFromOffset(pinAt.y())) < 1e-3);
        QVERIFY(std::abs(pin.value(u"longitude"_s).toDouble() - atSample.calcLonFromOffset(pinAt.x())) < 1e-3);
        const QJsonObject point = entries.at(picked).toObject();
        QCOMPARE(point.value(u"latitude"_s).toDouble(), toTheSecond(moved));
        QCOMPARE(point.value(u"longitude"_s).toDouble(), toTheSecond(longitude));
        _savedEntries = entries;

        // The picker opens on "RP検索" again, though left on "座標検索": a pick for the departure replaces it,
        // "戻す" offered; "キャンセル" takes the memo back to the saved one.
        QVERIFY2(_rig.click(u"startEditing"_s) && _rig.click(u"editDeparture"_s) &&
                     _rig.click(u"DestinationSearchPage/rpSearchButton"_s) && _rig.waitForShown(results) &&
                     _rig.clickInside(results, QPoint(120, 40)) && _rig.waitForGone(u"DestinationSearchResultPage"_s) &&
                     _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_departure_picked"_s);
        QVERIFY2(_rig.click(u"cancelEditing"_s) && _rig.waitForShown(u"startEditing"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        saveWindow(u"road_departure_cancelled"_s);
        QCOMPARE(requestsStartingWith(u"PATCH /heli/api/v1/flight-memos 200"_s), saves + 1);

        // The base's entry brings the map back to the base; the panel closes.
        QVERIFY2(
            _rig.click(baseIndex == 0 ? u"FlightMemoHome/departureName"_s : entry(baseIndex) + u"/destinationName"_s) &&
                _rig.click(u"flightMemoMenu"_s) && _rig.waitForGone(u"FlightMemoHome"_s) && _rig.waitUntilSettled(),
            qPrintable(_rig.lastError()));
        QVERIFY(_rig.programRunning());
    }

    // Runs after the sign-in above: the map page is open at the base.
    void theMapShowsTheBaseTilesPansZoomsAndKeepsThemOffline()
    {
        const std::optional<QPointF> base = baseIn(_rig.preferences());
        QVERIFY2(base, "the stored account attributes name no base");
        MapPainterInformation viewport(base->y(), base->x());
        viewport.setDeviceSize(kWindow.width(), kWindow.height());
        viewport.forceMove(base->y(), base->x());
        const auto waitForTiles = [this, &viewport](const QString &what) {
            QImage window;
            const bool shown = QTest::qWaitFor(
                [&] {
                    window = _rig.grabWindow();
                    return !window.isNull() && tilesInPlace(window, viewport) >= 0.7;
                },
                EndToEndRig::kLimitMs);
            window.save(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_"_s + what + u".png"_s));
            return shown;
        };
        QVERIFY2(waitForTiles(u"base"_s), "the base's zoom-13 tiles are not on screen");

        QVERIFY2(_rig.dragMouse(kCentre, kCentre - QPoint(256, 0)), qPrintable(_rig.lastError()));
        viewport.move(viewport.scale(), 256, 0);
        QVERIFY2(waitForTiles(u"dragged"_s), "a drag of 256 pixels did not move the map by one column");

        QVERIFY2(_rig.clickMouse(kCentre, 5, 3), qPrintable(_rig.lastError()));
        viewport.move(viewport.scale() / 2);
        QCOMPARE(viewport.zoomLevel(), 12);
        QVERIFY2(waitForTiles(u"zoom12"_s), "three wheel clicks did not zoom out to level 12");

        // Without the server, and with every tile past its age, a restarted program shows the same map.
        QVERIFY2(_rig.stopDevServer(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.stopProgram(), qPrintable(_rig.lastError()));
        const QString tiles = _rig.applicationSupportFolder() + u"/map"_s;
        QStringList files;
        QStringList strays;
        for (QDirIterator it(tiles, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            (file.endsWith(u".png"_s) ? files : strays) << file;
        }
        QVERIFY2(!files.isEmpty(), qPrintable(tiles + u" holds no tile"_s));
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u'\n')));
        const hv::test::ProcessResult touched =
            hv::test::runProcess(u"touch"_s, QStringList{u"-d"_s, u"8 days ago"_s} + files, {});
        QVERIFY(touched.finished && touched.exitCode == 0);

        QVERIFY2(_rig.startProgram(), qPrintable(_rig.lastError()));
        MapPainterInformation again(base->y(), base->x());
        again.setDeviceSize(kWindow.width(), kWindow.height());
        again.forceMove(base->y(), base->x());
        viewport = again;
        QVERIFY2(waitForTiles(u"offline"_s), "the cached tiles are not shown without the server");
    }

    // Runs after the offline restart above: today's memo as the whole road saved it shows again, entry for
    // entry, from the local database.
    void theSavedMemoShowsAgainOfflineAfterARestart()
    {
        QVERIFY2(!_savedEntries.isEmpty(), "the whole road saved no memo");
        const qsizetype last = _savedEntries.size() - 1;
        QVERIFY2(_rig.click(u"flightMemoMenu"_s) && _rig.waitForShown(u"FlightMemoHome"_s),
                 qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"FlightMemoHome/DestinationItem%1/legText"_s.arg(last)) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
        QVERIFY(!_rig.isShown(u"FlightMemoHome/DestinationItem%1"_s.arg(last + 1)));
        saveWindow(u"road_offline"_s);

        QCOMPARE(describe(storedTodaysEntries()), describe(_savedEntries));

        QVERIFY2(_rig.click(u"flightMemoMenu"_s) && _rig.waitForGone(u"FlightMemoHome"_s) && _rig.waitUntilSettled(),
                 qPrintable(_rig.lastError()));
    }

    // Runs after the offline restart above, at the base at zoom 13: the stored points and the pin show, and
    // the caution placing reaches the form, all without the server.
    void theMapsPointsPinAndCautionPlacing()
    {
        const auto shot = [this](const QString &step) {
            const QImage window = _rig.grabWindow();
            window.save(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_"_s + step + u".png"_s));
            return window;
        };
        const auto anyNear = [](const QImage &window, QRect area, QColor colour) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (window.rect().contains(x, y) && near(window.pixelColor(x, y), colour, 3)) {
                        return true;
                    }
                }
            }
            return false;
        };
        const auto waitFor = [this](const std::function<bool(const QImage &)> &test) {
            return QTest::qWaitFor(
                [&] {
                    const QImage window = _rig.grabWindow();
                    return !window.isNull() && test(window);
                },
                EndToEndRig::kLimitMs);
        };
        const std::optional<QPointF> base = baseIn(_rig.preferences());
        QVERIFY(base);
        MapPainterInformation viewport(base->y(), base->x());
        viewport.setDeviceSize(kWindow.width(), kWindow.height());
        viewport.forceMove(base->y(), base->x());
        const QPointF oracle =
            viewport.calcPinOffsetFromLatLon(base->y() + kOracleOffset.y(), base->x() + kOracleOffset.x());
        const QRect aboveOracle(oracle.toPoint() + QPoint(-60, -62), QSize(120, 26));
        const bool oracleShown =
            waitFor([&](const QImage &window) { return anyNear(window, aboveOracle, kOracleBubble); });
        shot(u"markers"_s);
        QVERIFY2(oracleShown, "the colour sample's green bubble is not above its point");

        // A right click drops the coordinate pin: its white bubble with the blue copy button.
        const QPoint pinAt(kCentre.x() + 300, kCentre.y() + 200);
        QVERIFY2(_rig.clickMouse(pinAt, 3, 1), qPrintable(_rig.lastError()));
        const bool pinShown = waitFor([&](const QImage &window) {
            return anyNear(window, QRect(pinAt + QPoint(0, -70), QSize(130, 40)), QColor(0x00, 0x85, 0xFF));
        });
        shot(u"pin"_s);
        QVERIFY2(pinShown, "the right click dropped no pin");
        // Its copy button says so in a notice at the bottom centre, for four seconds.
        const QPoint notice(kCentre.x(), kWindow.height() - 10 - 4);
        const QColor noticeFill(0x32, 0x32, 0x32);
        QVERIFY2(_rig.clickMouse(pinAt + QPoint(66, -54), 1, 1), qPrintable(_rig.lastError()));
        const bool noticeShown =
            waitFor([&](const QImage &window) { return near(window.pixelColor(notice), noticeFill, 3); });
        shot(u"pin_copied"_s);
        QVERIFY2(noticeShown, "the copy showed no notice");
        QVERIFY2(waitFor([&](const QImage &window) { return !near(window.pixelColor(notice), noticeFill, 3); }),
                 "the notice stayed");
        QVERIFY2(_rig.clickMouse(pinAt + QPoint(-400, 0), 1, 1), qPrintable(_rig.lastError()));

        // The float menu's choice dims the map; its registration starts the placing with the toast.
        const auto isBlack = [](const QImage &window, QPoint at) { return near(window.pixelColor(at), Qt::black, 2); };
        const bool menuShown = waitFor([&](const QImage &window) { return isBlack(window, kFloatMenu); });
        shot(u"float_menu"_s);
        QVERIFY2(menuShown, "no float menu");
        QVERIFY2(_rig.click(u"mapFloatMenuButton"_s), qPrintable(_rig.lastError()));
        // Off the close button, which shades itself under the pointer.
        QVERIFY2(_rig.moveMouse(kCentre), qPrintable(_rig.lastError()));
        const bool choiceShown = waitFor([&](const QImage &window) {
            return near(window.pixelColor(kCautionRegistration), Qt::white, 2) &&
                   near(window.pixelColor(kFloatMenu), Qt::white, 2);
        });
        shot(u"float_menu_choice"_s);
        QVERIFY2(choiceShown, "the float menu's choice did not open");
        QVERIFY2(_rig.click(u"mapFloatMenuCautionRegistration"_s), qPrintable(_rig.lastError()));
        const QPoint toast(kCentre.x(), kWindow.height() - 24 - 10);
        const bool placing = waitFor([&](const QImage &window) {
            return window.pixelColor(toast).value() < 80 && !isBlack(window, kFloatMenu);
        });
        shot(u"caution_toast"_s);
        QVERIFY2(placing, "no toast, or the float menu stayed");

        // The caution pin follows the pointer; a click opens the caution form at the top right.
        const QPoint cautionAt(kCentre.x() + 200, kCentre.y() - 150);
        QVERIFY2(_rig.moveMouse(cautionAt + QPoint(-30, 0)), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.moveMouse(cautionAt), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        shot(u"caution_selecting"_s);
        QVERIFY2(_rig.clickMouse(cautionAt, 1, 1), qPrintable(_rig.lastError()));
        const QPoint form(kWindow.width() - 80, 120);
        const bool formShown = waitFor([&](const QImage &window) {
            return near(window.pixelColor(form), Qt::white, 2) && window.pixelColor(toast).value() > 80;
        });
        shot(u"caution_form"_s);
        QVERIFY2(formShown, "the caution form did not open");

        // "キャンセル" holds the form's focus; the map comes back with its float menu.
        QVERIFY(_rig.pressKey(u"Return"_s));
        const bool menuBack = waitFor([&](const QImage &window) { return isBlack(window, kFloatMenu); });
        shot(u"caution_cancelled"_s);
        QVERIFY2(menuBack, "the float menu did not come back");
        QVERIFY(_rig.programRunning());
    }

    // Runs after the offline restart above: the rail's "検索" opens the rendezvous-point search; the colour
    // sample's GPS number finds it, and a tap on the result centres the map on it, drawn as the searched point
    // (a large blue bubble).
    void theRendezvousPointSearchMovesTheMapToAResult()
    {
        QVERIFY2(searchTheColourSampleFromTheRail(u"rp_search"_s), qPrintable(_rig.lastError()));
        const bool centred = waitForWindow(searchedBubbleAboveCentre);
        saveWindow(u"rp_search_on_map"_s);
        QVERIFY2(centred, "the searched point's blue bubble is not above the centre");
        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"rpSearchCondition"_s), qPrintable(_rig.lastError()));
    }

    // Runs offline after the caution steps: the search panel's coordinate tab as dropdowns and as digit boxes;
    // "検索" centres the map on 35° 30′ N 139° 20′ E and pins it with its two-line bubble; after a pan the tab,
    // opened again, brings the map back.
    void theCoordinateSearchPinsThePoint()
    {
        const auto shot = [this](const QString &step) {
            QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
            _rig.grabWindow().save(
                QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_coordinate_"_s + step + u".png"_s));
        };
        // The bubble's dark text on its white fill, above the pin at `at`: nothing else there is dark, the
        // coded tiles' blue being 160 at zoom 13 and a missing tile white.
        const auto bubbleAbove = [this](QPoint at) {
            const QImage window = _rig.grabWindow();
            if (window.isNull()) {
                return false;
            }
            int dark = 0;
            int white = 0;
            for (int y = at.y() - 80; y < at.y() - 22; ++y) {
                for (int x = at.x() - 80; x < at.x() + 80; ++x) {
                    const QColor colour = window.pixelColor(x, y);
                    dark += colour.value() < 80 ? 1 : 0;
                    white += near(colour, Qt::white, 2) ? 1 : 0;
                }
            }
            return dark > 50 && white > 2000;
        };
        const auto type = [this](const QString &field, const QString &text) {
            return _rig.click(field + u"/textBox"_s) && _rig.pressKey(u"ctrl+a"_s) && _rig.typeText(text);
        };

        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"coordinateSearchTab"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"SearchCoordinateView/latitudeDegreeField/dropdown"_s),
                 qPrintable(_rig.lastError()));
        shot(u"dropdowns"_s);
        QVERIFY2(_rig.click(u"latitudeMinuteField/dropdown"_s), qPrintable(_rig.lastError()));
        shot(u"dropdown_open"_s);
        QVERIFY(_rig.pressKey(u"Escape"_s));

        QVERIFY2(_rig.click(u"textEditModeSwitch"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"latitudeDegreeField/textBox"_s), qPrintable(_rig.lastError()));
        QVERIFY2(type(u"latitudeDegreeField"_s, u"35"_s), qPrintable(_rig.lastError()));
        QVERIFY2(type(u"latitudeMinuteField"_s, u"30"_s), qPrintable(_rig.lastError()));
        QVERIFY2(type(u"longitudeDegreeField"_s, u"139"_s), qPrintable(_rig.lastError()));
        QVERIFY2(type(u"longitudeMinuteField"_s, u"20"_s), qPrintable(_rig.lastError()));
        shot(u"typed"_s);
        QVERIFY2(_rig.click(u"coordinateSearchButton"_s), qPrintable(_rig.lastError()));
        const bool pinned = QTest::qWaitFor([&] { return bubbleAbove(kCentre); }, EndToEndRig::kLimitMs);
        shot(u"pinned"_s);
        QVERIFY2(pinned, "no coordinate pin with its bubble at the map's centre");

        // A pan moves the pin away; the tab shown again re-centres on it.
        QVERIFY2(_rig.dragMouse(kCentre + QPoint(300, 150), kCentre + QPoint(600, 350)), qPrintable(_rig.lastError()));
        QVERIFY2(QTest::qWaitFor([&] { return !bubbleAbove(kCentre); }, EndToEndRig::kLimitMs),
                 "the pan left the pin at the centre");
        QVERIFY2(_rig.click(u"rpSearchTab"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"coordinateSearchTab"_s), qPrintable(_rig.lastError()));
        const bool back = QTest::qWaitFor([&] { return bubbleAbove(kCentre); }, EndToEndRig::kLimitMs);
        shot(u"recentred"_s);
        QVERIFY2(back, "the tab did not bring the map back to the searched point");
        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"SearchCoordinateView"_s), qPrintable(_rig.lastError()));
    }

    // Runs after the caution placing above, still without the server: the address tab walks from the base's
    // prefecture down to a block from the local database, and the address pin with its bubble marks it at
    // the centre of the map; "戻る" walks up, and a town1 whose lone town2 has no name leads to its blocks.
    void theAddressSearchWalksDownToABlock()
    {
        const auto shot = [this](const QString &step) {
            QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
            const QImage window = _rig.grabWindow();
            window.save(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_address_"_s + step + u".png"_s));
        };
        const QString list = u"SearchAddressView/address_scroll_view"_s;
        // Rows are 54 px high; a click lands in the name column.
        const auto tapRow = [this, &list](int row) { return _rig.clickInside(list, QPoint(100, row * 54 + 27)); };
        // A level has loaded once its head is usable; pressing it scrolls nowhere in these short lists.
        const auto waitForHead = [this](int head) {
            return _rig.click(u"SearchAddressView/address_index_%1"_s.arg(head));
        };
        constexpr int kHeadHa = 6;

        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"searchPanel/searchTabs"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        // The middle segment is "住所検索".
        QVERIFY2(_rig.click(u"searchPanel/searchTabs"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(list), qPrintable(_rig.lastError()));
        // 東京都 of the cs base: 大島町 (no ruby), 昭島市, 稲城市, 学園町, 西東京市, 八王子市.
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        shot(u"cities"_s);
        QVERIFY2(tapRow(5), qPrintable(_rig.lastError()));
        // （大字なし）, 旭町, 栄町, 高尾町, 台町, 本町, 元町.
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        shot(u"town1"_s);
        QVERIFY2(tapRow(5), qPrintable(_rig.lastError()));
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        QVERIFY2(tapRow(0), qPrintable(_rig.lastError())); // 本町1丁目
        QVERIFY2(_rig.waitForShown(u"SearchAddressView/address_back_button"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"SearchAddressView/address_loading"_s), qPrintable(_rig.lastError()));
        QVERIFY2(tapRow(0), qPrintable(_rig.lastError())); // 1番
        shot(u"block"_s);

        // The map is centred on the block: the pin's white bubble stands above the centre.
        const auto bubbleAbove = [](const QImage &window) {
            for (int y = kCentre.y() - 110; y < kCentre.y() - 40; ++y) {
                for (int x = kCentre.x() - 60; x < kCentre.x() + 60; ++x) {
                    if (near(window.pixelColor(x, y), Qt::white, 2)) {
                        return true;
                    }
                }
            }
            return false;
        };
        const auto waitForBubble = [&] {
            return QTest::qWaitFor(
                [&] {
                    const QImage window = _rig.grabWindow();
                    return !window.isNull() && bubbleAbove(window);
                },
                EndToEndRig::kLimitMs);
        };
        QVERIFY2(waitForBubble(), "no address bubble above the centre of the map");

        // Two steps up to the town1s, then the town1 without 大字 skips its nameless town2.
        QVERIFY2(_rig.click(u"SearchAddressView/address_back_button"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"SearchAddressView/address_back_button"_s), qPrintable(_rig.lastError()));
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        shot(u"back"_s);
        QVERIFY2(tapRow(0), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"SearchAddressView/address_loading"_s), qPrintable(_rig.lastError()));
        shot(u"skip"_s);
        QVERIFY2(_rig.click(u"SearchAddressView/address_back_button"_s), qPrintable(_rig.lastError()));
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        shot(u"skip_back"_s);
        // The panel closes with the rail's button again; a drag moves the map away from the searched place, and
        // the tab shown again keeps its level and brings the map back, bubble and all.
        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"searchPanel"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.dragMouse(kCentre, kCentre + QPoint(300, 200)), qPrintable(_rig.lastError()));
        shot(u"panned"_s);
        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForShown(u"searchPanel/searchTabs"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.click(u"searchPanel/searchTabs"_s), qPrintable(_rig.lastError()));
        QVERIFY2(waitForHead(kHeadHa), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.isShown(u"SearchAddressView/address_back_button"_s), "the level was not kept");
        QVERIFY2(waitForBubble(), "showing the tab again did not bring the map back");
        shot(u"reopened"_s);
        QVERIFY2(_rig.click(u"searchMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitForGone(u"searchPanel"_s), qPrintable(_rig.lastError()));
        QVERIFY(_rig.programRunning());
    }

    // Runs after the offline restart above: the map of the signed-in user, no server needed for a logout.
    void theExtendedMenusLogoutLeadsToTheLoginScreen()
    {
        const auto shot = [this](const QString &step) {
            const QImage window = _rig.grabWindow();
            window.save(QStringLiteral(HV_SCREENSHOT).replace(u".png"_s, u"_logout_"_s + step + u".png"_s));
            return window;
        };
        // Dark at these points: the extended menu's body, the login screen's background.
        const auto darkAt = [this](const QList<QPoint> &points) {
            const QImage window = _rig.grabWindow();
            return !window.isNull() && std::all_of(points.cbegin(), points.cend(), [&window](QPoint at) {
                return near(window.pixelColor(at), kMenuBackground, 2);
            });
        };
        const QList<QPoint> insideExtendedMenu{{200, 500}, {240, 700}};
        QVERIFY2(!darkAt(insideExtendedMenu), "the map should show beside the bare rail");
        shot(u"map"_s);

        QVERIFY2(_rig.click(u"openExtendedMenu"_s), qPrintable(_rig.lastError()));
        QVERIFY2(QTest::qWaitFor([&] { return darkAt(insideExtendedMenu); }, EndToEndRig::kLimitMs),
                 "the rail's menu button opened no extended menu");
        shot(u"extended"_s);

        QVERIFY2(_rig.click(u"mapExtendedMenu/logoutMenuButton"_s), qPrintable(_rig.lastError()));
        const QPoint insideDialog(kCentre.x(), (kWindow.height() - 240) / 2 + 8);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QImage window = _rig.grabWindow();
                         return !window.isNull() && near(window.pixelColor(insideDialog), Qt::white, 2);
                     },
                     EndToEndRig::kLimitMs),
                 "ログアウト asked nothing");
        shot(u"question"_s);
        QVERIFY(_rig.preferences().contains(u"role"_s));

        QVERIFY2(_rig.click(u"logoutConfirm"_s), qPrintable(_rig.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(!_rig.preferences().contains(u"role"_s), EndToEndRig::kLimitMs);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return darkAt({{40, 40}, {1880, 1000}, {200, 500}});
                     },
                     EndToEndRig::kLimitMs),
                 "the login screen did not come");
        shot(u"login"_s);
        QCOMPARE(_rig.preferences().value(u"did_setup_local_db"_s), QJsonValue(true));
        QVERIFY(_rig.programRunning());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
