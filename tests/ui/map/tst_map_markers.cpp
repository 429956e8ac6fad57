/*
 * Drives a real map widget with its marker, hover and pin layers, and checks what taps, drags,
 * wheel turns, touches and provider changes do to them. Before each test init() builds a container
 * whose reads come from the fixture's own members, then stacks the layers on a new map and paints
 * it once. Tests change members or providers, send events, and look at the scene, the recording
 * opener, the hover provider and a counter of pin notifications. A changed member takes effect
 * only when its provider is read again, so it must be set before the invalidation. cleanup() takes
 * everything down from the map to the fixture.
 */
#include <memory>
#include <optional>
#include <stdexcept>

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include "model/entity/user.h"
#include "model/local_db/local_read_providers.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"
#include "ui/map/map_provider.h"
#include "ui/map/marker/address_map_marker.h"
#include "ui/map/marker/coordinate_map_marker.h"
#include "ui/map/marker/flight_memo_map_marker.h"
#include "ui/map/marker/map_main_markers.h"
#include "ui/map/marker/marker_detail_opener.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"

using namespace Qt::StringLiterals;
using hv::MapLayerWidget;
using hv::MapMarkerItem;
using hv::MouseHoverBubbleInfo;
using hv::ProviderContainer;
using hv::RendezvousPoint;

namespace {

using Points = QList<std::shared_ptr<RendezvousPoint>>;
using Cautions = QList<std::shared_ptr<hv::Caution>>;
using OptionalId = std::optional<qint64>;

// The tests place their records relative to the map's default centre, the spot to which init()
// moves the map.
constexpr double kLat = hv::MapPainterInformation::kDefaultLatitude;
constexpr double kLon = hv::MapPainterInformation::kDefaultLongitude;

// What the side panel would decide; the tests flip them.
inline constexpr hv::StateProvider<bool> testHideAddressBubble{[](hv::Ref) { return true; }};
// This flag starts at not showing and testHideAddressBubble starts at hiding, so both search pins
// begin without a bubble.
inline constexpr hv::StateProvider<bool> testShowCoordinateBubble{[](hv::Ref) { return false; }};

// Only the GPS number and the name go into the label, so point 1 reads " 1- 地点1": an empty part, a
// space, "1", "-", an empty part, a space and the name.
std::shared_ptr<RendezvousPoint> point(qint64 id, double lat, double lon)
{
    auto result = std::make_shared<RendezvousPoint>();
    result->rendezvousPointId = id;
    result->rendezvousPointName = u"地点%1"_s.arg(id);
    result->gpsNumber = QString::number(id);
    result->latitude = lat;
    result->longitude = lon;
    result->rendezvousPointStatus = 0;
    return result;
}

std::shared_ptr<hv::Caution> caution(qint64 id, double lat, double lon)
{
    auto result = std::make_shared<hv::Caution>();
    result->cautionId = id;
    result->cautionName = u"注意%1"_s.arg(id);
    result->latitude = lat;
    result->longitude = lon;
    return result;
}

std::shared_ptr<hv::User> userOf(const QString &role)
{
    auto user = std::make_shared<hv::User>();
    user->userId = u"u"_s;
    user->role = role;
    return user;
}

// The list after the gate opens (at once without one), or the failure.
QCoro::Task<Points> gatedPoints(std::shared_ptr<hv::test::Gate> gate, Points points, bool fail)
{
    // The parameters are taken by value and live in the coroutine, so a read that is already
    // waiting keeps its gate, list and failure flag when a test replaces the members.
    if (gate) {
        co_await *gate;
    }
    // The failure comes after the gate, which makes it the result of the read and not an error at
    // the moment it is started.
    if (fail) {
        throw std::runtime_error("unreadable");
    }
    co_return points;
}

// QCoro tasks start running when they are called, and this one has nothing to wait for, so the
// cautions are there as soon as they are asked for.
QCoro::Task<Cautions> readyCautions(Cautions cautions)
{
    co_return cautions;
}

QCoro::Task<hv::LocationGroupList> readyGroups(hv::LocationGroupList groups)
{
    co_return groups;
}

// Records what a tap opened, with the selection and check flags as they were when it did.
class RecordingOpener final : public hv::MarkerDetailOpener
{
public:
    // The id is dereferenced without a check, which holds because the factories give each record
    // an id.
    void openRendezvousPoint(QWidget *, ProviderContainer &container,
                             const std::shared_ptr<RendezvousPoint> &point) override
    {
        record(container, u"rp %1"_s.arg(*point->rendezvousPointId));
    }
    void openCaution(QWidget *, ProviderContainer &container, const std::shared_ptr<hv::Caution> &caution) override
    {
        record(container, u"caution %1"_s.arg(*caution->cautionId));
    }

    // The texts have the form "rp 1" or "caution 7" in the order of opening, so a list that stays
    // empty shows that no detail was opened.
    QStringList opened;
    OptionalId selectedAtOpen;
    // RP files, RP images, caution files, caution images.
    QList<bool> flagsAtOpen;

private:
    void record(ProviderContainer &container, const QString &what)
    {
        opened << what;
        // The providers are read here and not in the test, because only this moment tells whether
        // the state was set before the detail opened or after it.
        selectedAtOpen = container.read(hv::selectedRendezvousPointIdProvider);
        flagsAtOpen = {container.read(hv::isRPCheckedFilesExistsProvider),
                       container.read(hv::isRPCheckedImagesExistsProvider),
                       container.read(hv::isCautionCheckedFilesExistsProvider),
                       container.read(hv::isCautionCheckedImagesExistsProvider)};
    }
};

// Sends the event straight to the widget, and it is handled before the call returns. Without
// buttons it is a hover, with the left button it continues a drag that a press began.
void sendMove(QWidget *widget, QPointF at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The angle is in eighths of a degree, so 120 is one notch of a common wheel and a negative value
// turns it towards the user.
void sendWheel(QWidget *widget, QPointF at, int angle)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The map, container and records are made anew for each test function and each data row, so a test
// can change them freely.
class TestMapMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _fixture.emplace();
        _clock.emplace();
        // Point 1 lies west and point 2 east of the centre, with the caution to the south. The
        // three pins are apart, and the centre and the north stay free for the tests.
        _points = {point(1, kLat, kLon - 0.02), point(2, kLat, kLon + 0.02)};
        _cautions = {caution(7, kLat - 0.02, kLon)};
        _groups = {};
        // One case sees the first read of the points pending.
        _pointsGate.reset();
        if (qstrcmp(QTest::currentTestFunction(), "pointsFollowTheirLoads") == 0) {
            // The gate must be in place before the map is built below. By the time the test body
            // starts, init() has already painted the map and the first read would be over.
            _pointsGate = std::make_shared<hv::test::Gate>();
        }
        _failPoints = false;
        _opener = std::make_shared<RecordingOpener>();
        // The overrides look at the members when a provider is computed, not now. A test can
        // therefore swap a list, gate or flag and invalidate the provider to get a new read with
        // the new values.
        _container.emplace(
            *_clock,
            std::vector{hv::rendezvousPointProvider.overrideWith(
                            [this](hv::Ref) { return gatedPoints(_pointsGate, _points, _failPoints); }),
                        hv::cautionsProvider.overrideWith([this](hv::Ref) { return readyCautions(_cautions); }),
                        hv::locationGroupProvider.overrideWith([this](hv::Ref) { return readyGroups(_groups); }),
                        hv::markerDetailOpenerProvider.overrideWithValue(
                            std::static_pointer_cast<hv::MarkerDetailOpener>(_opener)),
                        hv::mapShouldHideAddressNameBubble.overrideWith(
                            [](hv::Ref ref) { return ref.watch(testHideAddressBubble); }),
                        hv::mapShouldShowCoordinateBubble.overrideWith(
                            [](hv::Ref ref) { return ref.watch(testShowCoordinateBubble); })});
        // This role is exempt from the display-group filter, so both points show although there
        // are no groups.
        _container->set(hv::loginUserProvider, userOf(u"heli_data_admin"_s));
        _map = std::make_unique<MapLayerWidget>(*_container);
        auto markers = std::make_unique<hv::MapMainMarkers>(*_container, _map.get());
        // The map takes over each layer, and the plain pointer kept here stays valid only as long
        // as the map does.
        _markers = markers.get();
        _map->addLayer(std::move(markers));
        _map->addLayer(std::make_unique<hv::MouseHoverBubble>(*_container, _map.get()));
        // The pins are added after the markers, and the order matters: pinTapsKeepOrReachTheMap()
        // expects a pin to take a tap from a marker beneath it.
        auto address = std::make_unique<hv::AddressMapMarker>(*_container, _map.get());
        _address = address.get();
        _map->addLayer(std::move(address));
        auto coordinate = std::make_unique<hv::CoordinateMapMarker>(*_container, _map.get());
        _coordinate = coordinate.get();
        _map->addLayer(std::move(coordinate));
        auto flightMemo = std::make_unique<hv::FlightMemoMapMarker>(*_container, _map.get());
        _flightMemo = flightMemo.get();
        _map->addLayer(std::move(flightMemo));
        _pinWrites = 0;
        // The count stands for the map's own reaction to a tap, which is to remove its pins. Tests
        // set it back to 0 just before the click they are interested in.
        _pins = _container->listen(hv::latLonPinProvider, [this](const auto &, const auto &) { ++_pinWrites; });
        _map->resize(1200, 800);
        _map->show();
        // The events and repaints below need a window that is really on screen. If it does not
        // appear, this check ends init() and the test is not run.
        QVERIFY(QTest::qWaitForWindowExposed(_map.get()));
        // The map is centred after it has its size and is then painted, so a test starts with the
        // scene for zoom 13 already made.
        _map->forceMove(kLat, kLon, 13);
        _map->repaint();
    }

    void cleanup()
    {
        // The order is the reverse of init(). The subscriptions go first, then the map, which
        // still writes to the container while it is destroyed, then the container, which was given
        // the clock.
        _pins = {};
        _keepAlive.clear();
        _map.reset();
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    // Nothing shows until the points are read; a reload keeps the old list; a failed read shows none.
    void pointsFollowTheirLoads()
    {
        // The count is 0 although two points exist in _points, because the read that would deliver
        // them is still held by the gate.
        QCOMPARE(rendezvousPointItems(), 0);
        _pointsGate->open();
        QCOMPARE(rendezvousPointItems(), 2);
        _points = {point(3, kLat, kLon)};
        // A new gate is needed because the first one stays open. It has to be set before the
        // invalidation, which starts the read that picks it up.
        _pointsGate = std::make_shared<hv::test::Gate>();
        _container->invalidate(hv::rendezvousPointProvider);
        // The new list has one point, so a count of 2 can only be the old list, kept while the
        // reload waits.
        QCOMPARE(rendezvousPointItems(), 2);
        _pointsGate->open();
        QCOMPARE(rendezvousPointItems(), 1);
        // The gate opened above is still in use, so the failing read ends at once. If it were
        // waiting, the old list of one point would still show.
        _failPoints = true;
        _container->invalidate(hv::rendezvousPointProvider);
        QCOMPARE(rendezvousPointItems(), 0);
    }

    // Changes pile up until the next paint, which rebuilds the scene once.
    void rebuildsOncePerPaint()
    {
        _map->repaint();
        // The test reads only this counter and not scene(), because other tests get an up-to-date
        // scene from that call without a paint, which could add builds of its own.
        const int builds = _markers->sceneBuilds();
        _container->set(hv::isShowCautionMarkerProvider, false);
        _container->set(hv::isShowSpeechBubbleOfPinProvider, false);
        _container->set(hv::searchedRendezvousPointIdProvider, OptionalId(2));
        _map->forceMove(kLat, kLon + 0.001);
        // Four changes have been made, three providers and a move, and none of them has built
        // anything yet.
        QCOMPARE(_markers->sceneBuilds(), builds);
        _map->repaint();
        QCOMPARE(_markers->sceneBuilds(), builds + 1);
        _map->repaint();
        // A paint without a change before it uses the scene that is there.
        QCOMPARE(_markers->sceneBuilds(), builds + 1);
        // A drag's moves, each panning the map, wait for the paint too.
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, QPoint(300, 300));
        for (int step = 1; step <= 5; ++step) {
            // The pointer goes from x 300 to 350 in five moves of 10, and all of them together are
            // to add one build at the next paint.
            sendMove(_map.get(), QPointF(300 + 10 * step, 300), Qt::LeftButton);
        }
        QTest::mouseRelease(_map.get(), Qt::LeftButton, {}, QPoint(350, 300));
        QCOMPARE(_markers->sceneBuilds(), builds + 1);
        _map->repaint();
        QCOMPARE(_markers->sceneBuilds(), builds + 2);
    }

    // The user's attribute is completed in place without notice: it is read again at the next build. The
    // groups are read only while the display-group filter applies.
    void displayGroupReadAtEachBuild()
    {
        QCOMPARE(rendezvousPointItems(), 2);
        // The provider must not even exist, since for this user there is no filter that would need
        // the groups.
        QVERIFY(!_container->exists(hv::markerLocationGroupsProvider));
        auto group = std::make_shared<hv::LocationGroup>();
        group->locationGroupName = u"多摩"_s;
        group->embeddedLocation = QList<hv::EmbeddedLocation>{{.locationName = u"八王子"_s}};
        // The list is filled before the user changes below, because that change causes the first
        // read of the groups.
        _groups = {group};
        // A reload reads new records.
        auto based = std::make_shared<RendezvousPoint>(*_points.at(0));
        based->locationName = u"八王子"_s;
        // Only the first point gets a base, so a working filter leaves one of the two points.
        _points[0] = based;
        _container->invalidate(hv::rendezvousPointProvider);
        const std::shared_ptr<hv::User> user = userOf(u"heli_cs"_s);
        _container->set(hv::loginUserProvider, user);
        // The user's role brings in the filter, but there is no attribute to name a display group,
        // so the filter admits nothing.
        QCOMPARE(rendezvousPointItems(), 0);
        QVERIFY(_container->exists(hv::markerLocationGroupsProvider));
        hv::AccountAttribute attribute;
        attribute.rendezvousPointDisplayGroup = std::make_shared<hv::LocationGroup>();
        attribute.rendezvousPointDisplayGroup->locationGroupName = u"多摩"_s;
        // The container still holds the same user object and tells no one about this change.
        user->accountAttribute = attribute;
        // The centre does not change. The move is there to make the next look at the scene build
        // it again, which is when the completed attribute is read.
        _map->forceMove(kLat, kLon);
        QCOMPARE(rendezvousPointItems(), 1);
        // With the switch off the base no longer matters, and point 2 returns although its user
        // and group are as before.
        _container->set(hv::isShowRpRelatedBaseOnlyMarkerProvider, false);
        QCOMPARE(rendezvousPointItems(), 2);
    }

    // A tap on a marker selects and opens its detail: a point other than the searched one clears the search, a
    // caution clears the selection; the check flags of the detail's kind are cleared first. A tap beside the
    // markers reaches the map, which removes the pins.
    void taps_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<OptionalId>("searchedBefore");
        QTest::addColumn<OptionalId>("selectedBefore");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<OptionalId>("searchedAfter");
        QTest::addColumn<OptionalId>("selectedAfter");
        QTest::addColumn<QList<bool>>("flags");
        // The order is that of RecordingOpener::flagsAtOpen: the two flags of the points, then the
        // two of the cautions. All four start as true, so a false shows that the tap cleared it.
        const QList<bool> rpCleared{false, false, true, true};
        const QList<bool> cautionCleared{true, true, false, false};
        const QList<bool> untouched{true, true, true, true};
        QTest::newRow("point, another searched")
            << u"pin 1"_s << OptionalId(2) << OptionalId() << u"rp 1"_s << OptionalId() << OptionalId(1) << rpCleared;
        QTest::newRow("the searched point")
            << u"pin 2"_s << OptionalId(2) << OptionalId(1) << u"rp 2"_s << OptionalId(2) << OptionalId(2) << rpCleared;
        QTest::newRow("a point's bubble") << u"bubble 1"_s << OptionalId() << OptionalId(2) << u"rp 1"_s << OptionalId()
                                          << OptionalId(1) << rpCleared;
        // The selection of point 1 is dropped while the search for point 2 stays, which is the
        // reverse of what a tap on another point does.
        QTest::newRow("caution") << u"caution"_s << OptionalId(2) << OptionalId(1) << u"caution 7"_s << OptionalId(2)
                                 << OptionalId() << cautionCleared;
        // A null text for the opened detail marks the row in which the opener must not be called.
        QTest::newRow("beside the markers")
            << u"empty"_s << OptionalId(2) << OptionalId(1) << QString() << OptionalId(2) << OptionalId(1) << untouched;
    }
    void taps()
    {
        QFETCH(QString, target);
        QFETCH(OptionalId, searchedBefore);
        QFETCH(OptionalId, selectedBefore);
        QFETCH(QString, opened);
        QFETCH(OptionalId, searchedAfter);
        QFETCH(OptionalId, selectedAfter);
        QFETCH(QList<bool>, flags);
        // This has to come before the click, since it also sets the four flags to true.
        keepFlagsAlive();
        _container->set(hv::searchedRendezvousPointIdProvider, searchedBefore);
        _container->set(hv::selectedRendezvousPointIdProvider, selectedBefore);
        // The position is taken after the searched and selected points are set, because
        // highlighting makes a bubble 49 high instead of 45 and so moves its middle.
        const QPointF at = targetPosition(target);
        _pinWrites = 0;
        QTest::mouseClick(_map.get(), Qt::LeftButton, {}, at.toPoint());
        // The whole list is compared, so a tap that opened two details would fail as well.
        QCOMPARE(_opener->opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QCOMPARE(_container->read(hv::searchedRendezvousPointIdProvider), searchedAfter);
        QCOMPARE(_container->read(hv::selectedRendezvousPointIdProvider), selectedAfter);
        if (!opened.isEmpty()) {
            // The selection and the flags are set before the detail opens.
            QCOMPARE(_opener->selectedAtOpen, selectedAfter);
            QCOMPARE(_opener->flagsAtOpen, flags);
        }
        // A tap is handled either by a marker or by the map. Only the row beside the markers may
        // change the pins, and it does so once.
        QCOMPARE(_pinWrites, opened.isEmpty() ? 1 : 0);
    }

    // A press on a marker that moves beyond the drag distance pans the map and opens nothing.
    void dragFromAMarkerPans()
    {
        const QPointF start = targetPosition(u"pin 1"_s);
        const double lon = _map->viewport()->centerLon();
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, start.toPoint());
        for (int step = 1; step <= 6; ++step) {
            // The pointer moves 5 pixels at a time up to 30, so the drag distance is passed along
            // the way and not in a single jump.
            sendMove(_map.get(), start + QPointF(5 * step, 0), Qt::LeftButton);
        }
        QTest::mouseRelease(_map.get(), Qt::LeftButton, {}, (start + QPointF(30, 0)).toPoint());
        QVERIFY(_opener->opened.isEmpty());
        // Pulling the map to the right brings ground from further west to the centre, so its
        // longitude falls.
        QVERIFY(_map->viewport()->centerLon() < lon);
    }

    // One finger that lands and lifts on a marker taps it; one that moves pans.
    void touchTaps()
    {
        // Unregistered as it goes.
        const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
        QPointingDevice *device = owned.get();
        const QPoint pin = targetPosition(u"pin 1"_s).toPoint();
        // Each touchEvent() sequence is sent when the temporary ends with its statement. Press,
        // move and release therefore need statements of their own to arrive as separate events.
        QTest::touchEvent(_map.get(), device).press(0, pin);
        QTest::touchEvent(_map.get(), device).release(0, pin);
        QCOMPARE(_opener->opened, QStringList{u"rp 1"_s});
        const QPoint caution = targetPosition(u"caution"_s).toPoint();
        QTest::touchEvent(_map.get(), device).press(0, caution);
        QTest::touchEvent(_map.get(), device).move(0, caution + QPoint(40, 0));
        QTest::touchEvent(_map.get(), device).release(0, caution + QPoint(40, 0));
        // The list still has the one entry of the first touch: a finger that slides 40 pixels from
        // the caution opens nothing, although it landed on its pin.
        QCOMPARE(_opener->opened, QStringList{u"rp 1"_s});
    }

    // At zoom 12 the pointer over a dot shows its label bubble and the click cursor; the pointer elsewhere,
    // leaving the map or closing it clears the bubble.
    void hoverShowsTheDotsBubble()
    {
        // The zoom level is set before the dot is looked up, since the position of a point on
        // screen depends on it.
        _map->forceMove(kLat, kLon, 12);
        _map->repaint();
        const QPointF dot = dotCentre(0);
        sendMove(_map.get(), dot);
        const MouseHoverBubbleInfo info = hoverInfo();
        QCOMPARE(info.text, u" 1- 地点1"_s);
        // The bubble is anchored at the point's own offset and not at the centre of the dot, which
        // lies 12 pixels higher.
        QCOMPARE(info.offset, offsetOf(0));
        QVERIFY(!info.isSelected);
        QCOMPARE(_map->cursor().shape(), Qt::PointingHandCursor);
        // Forty pixels below the centre is outside the dot and away from the other markers, so
        // both the bubble and the cursor go back.
        sendMove(_map.get(), dot + QPointF(0, 40));
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
        QCOMPARE(_map->cursor().shape(), Qt::ArrowCursor);
        sendMove(_map.get(), dot);
        QCOMPARE(hoverInfo().text, u" 1- 地点1"_s);
        QEvent leave(QEvent::Leave);
        // The event is sent by hand because the real pointer does not take part in the test.
        QCoreApplication::sendEvent(_map.get(), &leave);
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
        sendMove(_map.get(), dot);
        QVERIFY(!hoverInfo().text.isEmpty());
        // The container outlives the map, so a bubble left behind would still be there to read.
        // The plain layer pointers are dangling from here on, and only hoverInfo() may be used.
        _map.reset();
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
    }

    // A wheel turn over a dot hides its bubble before the map zooms, until the pointer leaves that dot.
    void wheelHidesTheBubbleUntilThePointerLeaves()
    {
        _map->forceMove(kLat, kLon, 12);
        _map->repaint();
        const QPointF dot = dotCentre(0);
        sendMove(_map.get(), dot);
        QVERIFY(!hoverInfo().text.isEmpty());
        sendWheel(_map.get(), dot, -120);
        // The check comes before the repaint, so the bubble has to go with the wheel event itself
        // and not with the next scene.
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
        _map->repaint();
        // Two pixels from the centre is still on the same dot. A move alone must not bring the
        // bubble back.
        sendMove(_map.get(), dot + QPointF(2, 2));
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
        // Going 60 pixels down leaves the dot, which ends the suppression, so the return in the
        // next step shows the bubble again.
        sendMove(_map.get(), dot + QPointF(0, 60));
        sendMove(_map.get(), dot);
        QCOMPARE(hoverInfo().text, u" 1- 地点1"_s);
    }

    // After the map moves under a still pointer, the bubble follows the dot now under it: the same dot at its
    // new place, another dot, or none; zoom 13 has no dots.
    void viewportChangesMoveOrClearTheBubble()
    {
        _map->forceMove(kLat, kLon, 12);
        _map->repaint();
        QPointF dot = dotCentre(0);
        // The offset is kept from before the drag, because offsetOf() works with the viewport as
        // it is when called.
        const QPointF before = offsetOf(0);
        // A drag moves the dot along with the pointer.
        QTest::mousePress(_map.get(), Qt::LeftButton, {}, dot.toPoint());
        for (int step = 1; step <= 4; ++step) {
            // Four steps of 4 pixels move the map 16 to the right. The expected offset below grows
            // by the same 16, since the dot travels with the pointer.
            sendMove(_map.get(), dot + QPointF(4 * step, 0), Qt::LeftButton);
        }
        QTest::mouseRelease(_map.get(), Qt::LeftButton, {}, (dot + QPointF(16, 0)).toPoint());
        _map->repaint();
        QCOMPARE(hoverInfo().offset, before + QPointF(16, 0));
        // From here on this is the place where the pointer rests. No further move is sent until
        // the map returns to zoom 12.
        dot += QPointF(16, 0);
        // The other point comes under the pointer.
        const double lat = _map->viewport()->calcLatFromOffset(dot.y() + 12);
        // Adding 12 to the pointer's y gives the point whose dot is centred there, and the extra
        // 0.04° puts it to the east. The move of 0.04° below then carries it under the pointer.
        _points << point(3, lat, _map->viewport()->calcLonFromOffset(dot.x()) + 0.04);
        // The reload must come before the move and the paint, so that the new point is in the
        // scene when the dot under the pointer is looked for.
        _container->invalidate(hv::rendezvousPointProvider);
        _map->forceMove(_map->viewport()->centerLat(), _map->viewport()->centerLon() + 0.04);
        _map->repaint();
        QCOMPARE(hoverInfo().text, u" 3- 地点3"_s);
        // The centre goes 0.05° north, away from all the dots, so none is under the pointer and
        // the bubble is cleared without a pointer event.
        _map->forceMove(kLat + 0.05, kLon);
        _map->repaint();
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
        _map->forceMove(kLat, kLon, 12);
        _map->repaint();
        sendMove(_map.get(), dotCentre(0));
        QVERIFY(!hoverInfo().text.isEmpty());
        // The centre is the same as before and only the level changes. The point still lies there
        // but has its own bubble at this level, so the hover bubble has to go.
        _map->forceMove(kLat, kLon, 13);
        _map->repaint();
        QCOMPARE(hoverInfo(), MouseHoverBubbleInfo{});
    }

    // A search pin shows while both of its coordinates are set.
    void searchPinsNeedBothCoordinates_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("clearLatitude");
        for (const QString &pin : {u"address"_s, u"coordinate"_s, u"flight memo"_s}) {
            // Three pins times two coordinates give six rows. Taking away one coordinate at a time
            // shows that neither is enough alone.
            QTest::addRow("%s, latitude cleared", qPrintable(pin)) << pin << true;
            QTest::addRow("%s, longitude cleared", qPrintable(pin)) << pin << false;
        }
    }
    void searchPinsNeedBothCoordinates()
    {
        QFETCH(QString, pin);
        QFETCH(bool, clearLatitude);
        hv::MapPinLayer *layer = pinLayer(pin);
        QVERIFY(!layer->marker());
        placePin(pin, kLat, kLon);
        QVERIFY(layer->marker());
        // All three kinds of pin use the same placement and the same image, so one check serves
        // them all.
        QCOMPARE(layer->marker()->offset, _map->viewport()->calcPinOffsetFromLatLon(kLat, kLon));
        QCOMPARE(layer->marker()->imagePath, hv::kLocatePinImage.toString());
        setPinCoordinate(pin, clearLatitude, std::nullopt);
        QVERIFY(!layer->marker());
    }

    // The address pin shows the full address name, 17 / 49, while the side panel asks for it.
    void addressBubbleFollowsItsFlag()
    {
        _container->set(hv::_selectedAddressPrefectureNameProvider, u"東京都"_s);
        _container->set(hv::_selectedAddressCityNameProvider, u"八王子市"_s);
        // This entry stands in brackets for having no such part of town. It is left out of the
        // joined name, which goes straight from the city to the block.
        _container->set(hv::_selectedAddressTown1NameProvider, u"（大字なし）"_s);
        _container->set(hv::_selectedAddressBlock1NameProvider, u"1番"_s);
        placePin(u"address"_s, kLat, kLon);
        QCOMPARE(_address->marker()->text, u"東京都八王子市1番"_s);
        // The marker already has its text while the bubble is hidden, so the flag decides only
        // whether the rectangle exists.
        QVERIFY(!_address->geometry().bubbleRect);
        // The flag says hide, so false is the value that brings the bubble out. The layer has to
        // follow it without a new pin being placed.
        _container->set(testHideAddressBubble, false);
        QVERIFY(_address->geometry().bubbleRect);
        QCOMPARE(_address->geometry().bubbleRect->height(), 49.0);
        QCOMPARE(_address->marker()->bubbleTextSize, 17.0);
        _container->set(testHideAddressBubble, true);
        QVERIFY(!_address->geometry().bubbleRect);
    }

    // The coordinate pin's bubble, 170 x 66 with its top 84 above the point, shows the point in degrees,
    // minutes and seconds while the side panel asks for it.
    void coordinateBubbleFollowsItsFlag()
    {
        placePin(u"coordinate"_s, 35.5, 139.25);
        QVERIFY(!_coordinate->bubbleRect());
        _container->set(testShowCoordinateBubble, true);
        const QPointF at = _map->viewport()->calcPinOffsetFromLatLon(35.5, 139.25);
        // The bubble is centred with half its width, 85, on each side. It ends 18 above the point,
        // because its top is 84 above and it is 66 high.
        QCOMPARE(_coordinate->bubbleRect(), std::optional<QRectF>(QRectF(at.x() - 85, at.y() - 84, 170, 66)));
        // Half a degree is 30 minutes and a quarter is 15, so 35.5 and 139.25 come out with whole
        // minutes and 00 seconds.
        QCOMPARE(_coordinate->bubbleText(), u"北緯： 35度30分00秒\n東経：139度15分00秒"_s);
        _container->set(testShowCoordinateBubble, false);
        QVERIFY(!_coordinate->bubbleRect());
        // Hiding the bubble must leave the pin itself in place, since its coordinates are still
        // set.
        QVERIFY(_coordinate->marker());
    }

    // The address and flight-memo pins take a tap (also from a marker beneath) and keep the map's pins; the
    // coordinate pin lets it through to the map.
    void pinTapsKeepOrReachTheMap_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("reachesMap");
        QTest::newRow("address") << u"address"_s << false;
        QTest::newRow("flight memo") << u"flight memo"_s << false;
        QTest::newRow("coordinate") << u"coordinate"_s << true;
    }
    void pinTapsKeepOrReachTheMap()
    {
        QFETCH(QString, pin);
        QFETCH(bool, reachesMap);
        // Beside the markers, then on top of the first point.
        const QPointF empty = targetPosition(u"empty"_s);
        // A pin's centre is 12 pixels above its point. Adding 12 to y puts the pin's middle, and
        // not its tip, on the spot that is clicked.
        placePin(pin, _map->viewport()->calcLatFromOffset(empty.y() + 12),
                 _map->viewport()->calcLonFromOffset(empty.x()));
        // The count is cleared after the pin is placed, so it holds only what the click does.
        _pinWrites = 0;
        QTest::mouseClick(_map.get(), Qt::LeftButton, {}, empty.toPoint());
        QCOMPARE(_pinWrites, reachesMap ? 1 : 0);
        placePin(pin, kLat, kLon - 0.02);
        _pinWrites = 0;
        QTest::mouseClick(_map.get(), Qt::LeftButton, {}, targetPosition(u"pin 1"_s).toPoint());
        // The address and flight-memo pins keep the tap, so the marker beneath opens nothing. The
        // coordinate pin passes it on and point 1 opens.
        QCOMPARE(_opener->opened, reachesMap ? QStringList{u"rp 1"_s} : QStringList{});
        // The count is 0 for all three pins: either the pin took the tap or the marker below did,
        // and in both cases it stops before the map.
        QCOMPARE(_pinWrites, 0);
    }

private:
    // Counts only the points, since the scene also holds the caution that init() puts there.
    // Asking for the scene brings it up to date, so no paint is needed before.
    int rendezvousPointItems()
    {
        int count = 0;
        for (const MapMarkerItem &item : _markers->scene().items) {
            count += item.kind == MapMarkerItem::Kind::rendezvousPoint ? 1 : 0;
        }
        return count;
    }

    MouseHoverBubbleInfo hoverInfo() { return _container->read(hv::mouseHoverBubbleInfoProvider); }

    // The index is a position in _points and not an id, so index 0 is point 1. The result is in
    // pixels of the current viewport and goes stale when the map moves.
    QPointF offsetOf(int index)
    {
        const auto &p = _points.at(index);
        return _map->viewport()->calcPinOffsetFromLatLon(*p->latitude, *p->longitude);
    }

    // The centre lies 12 pixels above the point, where the middle of a pin would be, so the same
    // distance serves for dots and pins.
    QPointF dotCentre(int index) { return offsetOf(index) - QPointF(0, 12); }

    // Finds the place to click from the current scene, so the result has to be used before the map
    // moves. A name it does not know gives the free spot north of the markers, not an error.
    QPointF targetPosition(const QString &target)
    {
        const auto geometryOf = [this](MapMarkerItem::Kind kind, int source) {
            for (const MapMarkerItem &item : _markers->scene().items) {
                // The match is by kind and list position, so it does not depend on the drawing
                // order, which changes when a point is searched for.
                if (item.kind == kind && item.source == source) {
                    return item.geometry;
                }
            }
            // Ends the whole test program, because there is no position to return and a click on
            // an arbitrary spot would mislead. The call does not return, so the lambda needs no
            // value here.
            qFatal("no such marker");
        };
        using Kind = MapMarkerItem::Kind;
        if (target == u"pin 1"_s) {
            return geometryOf(Kind::rendezvousPoint, 0).pinRect.center();
        }
        if (target == u"pin 2"_s) {
            return geometryOf(Kind::rendezvousPoint, 1).pinRect.center();
        }
        if (target == u"bubble 1"_s) {
            // Going 6 up from the middle of the rectangle reaches the body of the bubble above its
            // tail. It needs a bubble to exist, which is so at zoom 13 with bubbles on.
            return geometryOf(Kind::rendezvousPoint, 0).bubbleRect->center() - QPointF(0, 6);
        }
        if (target == u"caution"_s) {
            return geometryOf(Kind::caution, 0).pinRect.center();
        }
        // This is 0.03° north of the centre, while the points lie on the centre's latitude and the
        // caution to the south.
        return _map->viewport()->calcPinOffsetFromLatLon(kLat + 0.03, kLon);
    }

    void keepFlagsAlive()
    {
        const auto keep = [this](const auto &provider) {
            // The callback does nothing. The subscription is what counts: it gives each flag a
            // listener for the rest of the test, so the value set next is still there when the
            // opener reads it.
            _keepAlive.push_back(_container->listen(provider, [](bool, bool) {}));
            _container->set(provider, true);
        };
        keep(hv::isRPCheckedFilesExistsProvider);
        keep(hv::isRPCheckedImagesExistsProvider);
        keep(hv::isCautionCheckedFilesExistsProvider);
        keep(hv::isCautionCheckedImagesExistsProvider);
    }

    hv::MapPinLayer *pinLayer(const QString &pin)
    {
        if (pin == u"address"_s) {
            return _address;
        }
        // The cast gives both branches of the conditional a common pointer type, which two
        // unrelated layer classes would not have. Any name other than the first two means the
        // flight-memo pin.
        return pin == u"coordinate"_s ? static_cast<hv::MapPinLayer *>(_coordinate) : _flightMemo;
    }

    // The bool chooses the coordinate, true for latitude and false for longitude, and nullopt
    // clears it.
    void setPinCoordinate(const QString &pin, bool latitude, std::optional<double> value)
    {
        if (pin == u"address"_s) {
            _container->set(latitude ? hv::searchedAddressLatitudeProvider : hv::searchedAddressLongitudeProvider,
                            value);
        } else if (pin == u"coordinate"_s) {
            _container->set(latitude ? hv::searchedCoordinateLatitudeProvider : hv::searchedCoordinateLongitudeProvider,
                            value);
        } else {
            _container->set(latitude ? hv::flightMemoLatitudeProvider : hv::flightMemoLongitudeProvider, value);
        }
    }

    // The two coordinates are set one after the other. On first placement the pin has only a
    // latitude in between and does not show yet. When a pin is moved, it briefly has the new
    // latitude with the old longitude.
    void placePin(const QString &pin, double lat, double lon)
    {
        setPinCoordinate(pin, true, lat);
        setPinCoordinate(pin, false, lon);
    }

    std::optional<hv::test::AppFixture> _fixture;
    // The container is given this clock by reference, so the clock is made before it and reset
    // after it.
    std::optional<hv::test::FakeClock> _clock;
    std::optional<ProviderContainer> _container;
    std::unique_ptr<MapLayerWidget> _map;
    // These four pointers refer to layers owned by _map and are set again by each init().
    hv::MapMainMarkers *_markers = nullptr;
    hv::AddressMapMarker *_address = nullptr;
    hv::CoordinateMapMarker *_coordinate = nullptr;
    hv::FlightMemoMapMarker *_flightMemo = nullptr;
    // Shared with the container's override, so that a test can read what was recorded through the
    // interface the map uses.
    std::shared_ptr<RecordingOpener> _opener;
    Points _points;
    Cautions _cautions;
    hv::LocationGroupList _groups;
    // Null means that a read of the points finishes at once, which is the case in all tests but
    // pointsFollowTheirLoads().
    std::shared_ptr<hv::test::Gate> _pointsGate;
    bool _failPoints = false;
    hv::ProviderSubscription _pins;
    std::vector<hv::ProviderSubscription> _keepAlive;
    int _pinWrites = 0;
};

// This main creates a full application object, which the widgets, their windows and the fonts
// need.
QTEST_MAIN(TestMapMarkers)
#include "tst_map_markers.moc"
