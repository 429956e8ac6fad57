// The map page as the main screen: the latitude/longitude pin from right clicks and long presses, taps and
// drags against it, the caution placing through the float menu, the toast and the caution form, and a new
// session starting the page over.
#include <cmath>
#include <memory>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "../flight_memo/flight_memo_fakes.h"
#include "common/constant/select_marker_state_type.h"
#include "map_page_rig.h"
#include "model/map/map_painter_information.h"
#include "support/flight_memo_repository_fake.h"
#include "support/printable.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/sliding_segmented_control.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/map_caution_toast.h"
#include "ui/map/map_display_setting.h"
#include "ui/map/map_float_menu.h"
#include "ui/map/map_notification.h"
#include "ui/map/marker/address_map_marker.h"
#include "ui/map/marker/coordinate_map_marker.h"
#include "ui/map/marker/lat_lon_map_marker_layer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::UserRole;
using hv::test::CautionForm;
using hv::test::MapPageRig;
using hv::test::MenuCalls;

Q_DECLARE_METATYPE(UserRole)

namespace {

constexpr QPointF kCentre{960, 540};

// The centre of the map in world pixels at its zoom level, to tell a pan.
QPointF centreOf(const hv::MapPainterInformation &viewport)
{
    return {double(hv::MapPainterInformation::pixelXOfLongitude(viewport.centerLon(), viewport.zoomLevel())),
            double(hv::MapPainterInformation::pixelYOfLatitude(viewport.centerLat(), viewport.zoomLevel()))};
}

} // namespace

class TestMapPage final : public QObject
{
    Q_OBJECT

private:
    MenuCalls _calls;
    CautionForm _form;
    int _pulls = 0;
    std::optional<hv::test::AppFixture> _app;
    std::optional<MapPageRig> _page;
    std::shared_ptr<hv::test::FakeFlightMemoRepository> _memoServer;

    MapPageRig &page() { return *_page; }
    hv::ProviderContainer &container() { return _page->container(); }

    void open(UserRole role = UserRole::cs)
    {
        _page.emplace(_calls, _form, _pulls);
        QVERIFY(_page->open(role));
    }
    // Signed in as `role` at `base`, with these memos stored.
    void openWithMemos(UserRole role, std::shared_ptr<hv::Location> base, QList<hv::FlightMemo> memos)
    {
        auto stored = std::make_shared<hv::test::StoredFlightMemos>(std::move(memos));
        _memoServer = std::make_shared<hv::test::FakeFlightMemoRepository>();
        _page.emplace(
            _calls, _form, _pulls,
            std::vector<hv::ProviderOverride>{
                hv::flightMemosServiceProvider.overrideWith(
                    [stored](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return stored; }),
                hv::flightMemoRepositoryProvider.overrideWith(
                    [server = _memoServer](hv::Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })});
        QVERIFY(_page->open(role));
        container().set(hv::loginUserProvider, hv::test::userAt(hv::code(role).toString(), std::move(base)));
    }
    void setState(hv::SelectMarkerStateType state)
    {
        container().set(hv::selectCautionMarkerStateProvider, hv::text(state).toString());
    }
    void holdLong() { page().rig->clock().advance(hv::MapInputController::kLongPressTime); }
    QWidget *visible(const QString &name)
    {
        auto *widget = page().page->window()->findChild<QWidget *>(name);
        return widget && widget->isVisible() ? widget : nullptr;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _app.emplace();
        _calls.clear();
        _form = {};
        _pulls = 0;
    }

    void cleanup()
    {
        _page.reset();
        _memoServer.reset();
        _app.reset();
    }

    // A right press drops a pin with the point in degrees, minutes and seconds; its copy button puts the
    // point's copy text on the clipboard and says so.
    void rightPressShowsThePinAndCopies()
    {
        open();
        QCOMPARE(page().map().viewport()->zoomLevel(), 13);
        page().press(kCentre, Qt::RightButton);
        page().release(kCentre, Qt::RightButton);
        QCOMPARE(page().pins().size(), 1);
        const hv::LatLonMapMarker pin = page().pins().constFirst();
        QCOMPARE(pin.text, u"北緯： 35度21分39秒\n東経：138度43分38秒"_s);
        QCOMPARE(pin.offset, kCentre);

        const hv::LatLonMapMarkerGeometry parts = hv::layoutLatLonMapMarker(pin, false);
        page().click(parts.copyRect.center());
        QCOMPARE(QGuiApplication::clipboard()->text(), u"35°21'38.79\"N, 138°43'38.22\"E"_s);
        QCOMPARE(hv::MapNotification::of(page().page)->currentText(), u"緯度経度をコピーしました"_s);
        QVERIFY(!hv::MapNotification::of(page().page)->currentIsError());
        // The copy is a tap on the pin: it stays.
        QCOMPARE(page().pins().size(), 1);
    }

    // Right press, long press, taps and drags against the caution state, from the page's input table.
    void pointerInput_data()
    {
        QTest::addColumn<hv::SelectMarkerStateType>("state");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pins");
        QTest::addColumn<bool>("panned");
        using S = hv::SelectMarkerStateType;
        QTest::newRow("right press while selecting") << S::selecting << u"right"_s << 1 << false;
        QTest::newRow("long press, moved") << S::none << u"long"_s << 1 << false;
        QTest::newRow("long press while selecting") << S::selecting << u"long"_s << 0 << true;
        QTest::newRow("click removes the pin") << S::none << u"pin click"_s << 0 << false;
        QTest::newRow("double click removes the pin, no zoom") << S::none << u"pin double"_s << 0 << false;
        QTest::newRow("tap on the pin's bubble") << S::none << u"pin bubble tap"_s << 1 << false;
        QTest::newRow("drag on the pin's bubble") << S::none << u"pin bubble drag"_s << 1 << false;
        QTest::newRow("drag after the bubble") << S::none << u"pin bubble drag; drag"_s << 0 << true;
    }

    void pointerInput()
    {
        QFETCH(hv::SelectMarkerStateType, state);
        QFETCH(QString, input);
        QFETCH(int, pins);
        QFETCH(bool, panned);
        open();
        setState(state);
        const hv::MapPainterInformation &viewport = *page().map().viewport();
        const double scale = viewport.scale();
        if (input.startsWith(u"pin"_s)) {
            page().press(kCentre, Qt::RightButton);
            page().release(kCentre, Qt::RightButton);
            QCOMPARE(page().pins().size(), 1);
        }
        const QPointF before = centreOf(viewport);
        hv::LatLonMapMarker probe;
        probe.offset = kCentre;
        const QPointF bubble = hv::layoutLatLonMapMarker(probe, false).textRect.center();
        for (const QString &step : input.split(u"; "_s)) {
            if (step == u"right") {
                page().press(kCentre, Qt::RightButton);
                page().release(kCentre, Qt::RightButton);
            } else if (step == u"long") {
                page().press(kCentre);
                holdLong();
                page().moveTo(kCentre + QPointF(100, 0));
                page().release(kCentre + QPointF(100, 0));
            } else if (step == u"pin click") {
                page().click(QPointF(300, 300));
            } else if (step == u"pin double") {
                page().click(QPointF(300, 300));
                page().mouse(QEvent::MouseButtonDblClick, QPointF(300, 300), Qt::LeftButton, Qt::LeftButton);
                page().release(QPointF(300, 300));
            } else if (step == u"pin bubble tap") {
                page().click(bubble);
            } else if (step == u"pin bubble drag") {
                page().press(bubble);
                page().moveTo(bubble + QPointF(100, 0));
                page().release(bubble + QPointF(100, 0));
            } else if (step == u"drag") {
                page().press(QPointF(300, 300));
                page().moveTo(QPointF(400, 300));
                page().release(QPointF(400, 300));
            }
        }
        QCOMPARE(page().pins().size(), pins);
        QCOMPARE(centreOf(viewport) != before, panned);
        QCOMPARE(viewport.scale(), scale);
        QCOMPARE(_form.opened, 0);
        QCOMPARE(page().state(), hv::text(state).toString());
    }

    // The add button is offered to a cs user online whose memo of today can be made; the bubble widens for it.
    void pinButtons_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("baseHasSpeed");
        QTest::addColumn<qreal>("width");
        QTest::newRow("cs online") << UserRole::cs << true << true << 301.0;
        QTest::newRow("cs offline") << UserRole::cs << false << true << 245.0;
        QTest::newRow("cs, no memo can be made") << UserRole::cs << true << false << 245.0;
        QTest::newRow("general") << UserRole::general << true << true << 245.0;
    }

    void pinButtons()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, online);
        QFETCH(bool, baseHasSpeed);
        QFETCH(qreal, width);
        openWithMemos(role, hv::test::baseOne(baseHasSpeed), {});
        page().rig->setOnline(online);
        page().press(kCentre, Qt::RightButton);
        auto *layer = page().map().layer<hv::LatLonMapMarkerLayer>();
        QTRY_COMPARE(layer->geometry()->bubbleRect.width(), width);
        QCOMPARE(bool(layer->geometry()->addRect), width > 245);
    }

    // The add button appends the point after the base to an empty memo, says so and saves it; a full memo stays
    // as it was, the notice is red and nothing is sent.
    void addToTodaysMemo_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("isError");
        QTest::newRow("empty memo") << -1 << QStringList{u"基地病院1"_s, u"(座標指定)"_s}
                                    << u"運航情報の末尾に\n(座標指定)\nを追加しました"_s << false;
        QTest::newRow("full memo") << 25 << QStringList()
                                   << u"運航情報の登録に\n失敗しました\n１日の登録上限値を\n超えています"_s << true;
    }

    void addToTodaysMemo()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, names);
        QFETCH(QString, notice);
        QFETCH(bool, isError);
        const auto base = hv::test::baseOne();
        QList<hv::FlightMemo> memos;
        if (stored >= 0) {
            // The rig's clock starts where this one does.
            const hv::test::FakeClock today;
            memos.append(hv::test::memoOn(today, 3, *base, 0, stored));
        }
        openWithMemos(UserRole::cs, base, memos);
        page().rig->setOnline(true);
        page().press(kCentre, Qt::RightButton);
        auto *layer = page().map().layer<hv::LatLonMapMarkerLayer>();
        QTRY_VERIFY(layer->geometry()->addRect);
        const QList<hv::Destination> before =
            container().read(hv::currentFlightMemoNotifierProvider)->destinations.list();
        page().click(layer->geometry()->addRect->center());
        QList<hv::Destination> after = container().read(hv::currentFlightMemoNotifierProvider)->destinations.list();
        if (names.isEmpty()) {
            QCOMPARE(after, before);
        } else {
            QStringList shown;
            for (const hv::Destination &entry : after) {
                shown << entry.rendezvousPointName;
            }
            QCOMPARE(shown, names);
            QCOMPARE(after.at(0).latitude, 35.66);
            QCOMPARE(after.at(1).latitude, page().pins().constFirst().latitude);
        }
        QCOMPARE(hv::MapNotification::of(page().page)->currentText(), notice);
        QCOMPARE(hv::MapNotification::of(page().page)->currentIsError(), isError);
        QCOMPARE(page().pins().size(), 1);
        QTRY_COMPARE(_memoServer->saves.size(), names.isEmpty() ? 0 : 1);
    }

    // A save the server refuses shows the error once.
    void refusedSaveShowsError()
    {
        const auto base = hv::test::baseOne();
        openWithMemos(UserRole::cs, base, {});
        page().rig->setOnline(true);
        _memoServer->saveReplies.push_back([](const hv::ApiFlightMemo &) {
            return hv::Result<hv::FlightMemo>(hv::test::transportFailure(hv::TransportErrorKind::badResponse));
        });
        page().press(kCentre, Qt::RightButton);
        auto *layer = page().map().layer<hv::LatLonMapMarkerLayer>();
        QTRY_VERIFY(layer->geometry()->addRect);
        page().click(layer->geometry()->addRect->center());
        QTRY_COMPARE(page().page->window()->findChildren<hv::ErrorDialog *>().size(), 1);
        QCOMPARE(container().read(hv::currentFlightMemoNotifierProvider)->destinations.size(), 2);
    }

    // A click in "none" opens nothing; while selecting it opens the form for the clicked point, with the
    // caution pin's tip there; a drag only pans.
    void placingByClick()
    {
        open();
        page().click(QPointF(1500, 300));
        QCOMPARE(_form.opened, 0);

        setState(hv::SelectMarkerStateType::selecting);
        const hv::MapPainterInformation &viewport = *page().map().viewport();
        const double latitude = viewport.centerLat();
        const double longitude = viewport.centerLon();
        const QPointF before = centreOf(viewport);
        page().press(QPointF(1500, 300));
        page().moveTo(QPointF(1540, 300));
        page().release(QPointF(1540, 300));
        QVERIFY(centreOf(viewport) != before);
        QCOMPARE(page().state(), u"selecting"_s);
        QCOMPARE(_form.opened, 0);
        page().page->forceMove(latitude, longitude);

        page().click(QPointF(1500, 300));
        QCOMPARE(page().state(), u"adding"_s);
        QCOMPARE(_form.opened, 1);
        QCOMPARE(_form.type, std::optional(hv::CautionPageType::add));
        hv::Caution only;
        only.latitudeDms = _form.caution->latitudeDms;
        only.longitudeDms = _form.caution->longitudeDms;
        QCOMPARE(hv::toJson(*_form.caution), hv::toJson(only));
        QCOMPARE(_form.caution->latitudeDms->degree, std::optional<qint64>(35));
        QCOMPARE(_form.caution->latitudeDms->minute, std::optional<qint64>(23));
        QVERIFY(std::abs(*_form.caution->latitudeDms->second - 39.72) < 0.01);
        QCOMPARE(_form.caution->longitudeDms->degree, std::optional<qint64>(138));
        QCOMPARE(_form.caution->longitudeDms->minute, std::optional<qint64>(49));
        QVERIFY(std::abs(*_form.caution->longitudeDms->second - 11.93) < 0.01);
        const std::optional<QPointF> tip = container().read(hv::_addCautionMarkerProvider);
        QVERIFY(tip);
        QVERIFY((*tip - QPointF(1500, 300)).manhattanLength() < 1);
        // The side panel is back beneath the form; the toast and the float menu are not.
        QVERIFY(page().page->body()->panel());
        QVERIFY(!visible(u"mapCautionToast"_s));
        QVERIFY(!visible(u"mapFloatMenu"_s));
    }

    // However the form closes, the placing ends in "none" without a caution pin, at once: the pull that only a
    // registration starts, once, is held here until the placing has ended.
    void theFormsAnswer_data()
    {
        QTest::addColumn<std::optional<hv::DialogActionType>>("answer");
        QTest::addColumn<int>("pulls");
        QTest::newRow("add") << std::optional(hv::DialogActionType::add) << 1;
        QTest::newRow("cancel") << std::optional(hv::DialogActionType::cancel) << 0;
        QTest::newRow("no value") << std::optional<hv::DialogActionType>() << 0;
    }

    void theFormsAnswer()
    {
        QFETCH(std::optional<hv::DialogActionType>, answer);
        QFETCH(int, pulls);
        open();
        setState(hv::SelectMarkerStateType::selecting);
        page().click(QPointF(700, 500));
        QCOMPARE(_form.opened, 1);
        hv::test::Gate hold;
        hv::test::heldCautionPull = &hold;
        page().rig->navigator().close(_form.route, answer ? std::any(*answer) : std::any());
        QTRY_COMPARE(page().state(), u"none"_s);
        QCOMPARE(_pulls, pulls);
        QCOMPARE(container().read(hv::_addCautionMarkerProvider), std::optional<QPointF>());
        QCOMPARE(container().read(hv::_isOpenFloatMenuProvider), false);
        QVERIFY(visible(u"mapFloatMenu"_s));
        hold.open();
        hv::test::heldCautionPull = nullptr;
        QCOMPARE(_pulls, pulls);
    }

    // The float menu is offered to cs users only.
    void floatMenuByRole_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cs") << UserRole::cs << true;
        QTest::newRow("general") << UserRole::general << false;
        QTest::newRow("data admin") << UserRole::dataAdmin << false;
        QTest::newRow("system admin") << UserRole::systemAdmin << false;
        QTest::newRow("emergency") << UserRole::emergency << false;
    }

    void floatMenuByRole()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, shown);
        open(role);
        QCOMPARE(bool(visible(u"mapFloatMenu"_s)), shown);
    }

    // A detail over the map hides the float menu. Its choice closes only through its buttons: "閉じる" brings
    // the menu back, "注意情報登録" starts the placing: the toast instead of the side panel, the float menu and
    // the display settings, a caution pin in place of the cursor while the mouse is over the map. The toast's
    // cancel ends it.
    void floatMenuChoiceAndPlacing()
    {
        open();
        // A detail over the map hides it.
        container().set(hv::isShowDetailCautionProvider, true);
        QVERIFY(!visible(u"mapFloatMenu"_s));
        container().set(hv::isShowDetailCautionProvider, false);
        auto &window = page().rig->window();
        window.click(visible(u"mapFloatMenuButton"_s));
        QVERIFY(container().read(hv::_isOpenFloatMenuProvider));
        QVERIFY(visible(u"mapFloatMenuChoice"_s));
        QVERIFY(!visible(u"mapFloatMenu"_s));
        window.press(Qt::Key_Escape);
        window.click(QPoint(400, 400));
        QVERIFY(visible(u"mapFloatMenuChoice"_s));
        window.click(visible(u"mapFloatMenuClose"_s));
        QTRY_VERIFY(!visible(u"mapFloatMenuChoice"_s));
        QVERIFY(visible(u"mapFloatMenu"_s));

        window.click(visible(u"mapFloatMenuButton"_s));
        window.click(visible(u"mapFloatMenuCautionRegistration"_s));
        QTRY_VERIFY(!visible(u"mapFloatMenuChoice"_s));
        QCOMPARE(page().state(), u"selecting"_s);
        QVERIFY(visible(u"mapCautionToast"_s));
        QVERIFY(!page().page->body()->panel());
        QVERIFY(!visible(u"mapFloatMenu"_s));
        QVERIFY(!page().page->findChild<hv::MapDisplaySetting *>()->isVisible());

        page().moveTo(QPointF(800, 600), Qt::NoButton);
        QCOMPARE(page().map().cursor().shape(), Qt::BlankCursor);
        QCOMPARE(container().read(hv::_selectingCautionMarkerProvider), std::optional(QPointF(800, 600)));
        page().leave();
        QVERIFY(page().map().cursor().shape() != Qt::BlankCursor);
        QCOMPARE(container().read(hv::_selectingCautionMarkerProvider), std::optional(QPointF(800, 600)));

        window.click(visible(u"mapCautionToastCancel"_s));
        QCOMPARE(page().state(), u"none"_s);
        QVERIFY(page().page->body()->panel());
        QVERIFY(visible(u"mapFloatMenu"_s));
        QCOMPARE(container().read(hv::_addCautionMarkerProvider), std::optional<QPointF>());
    }

    // A chosen search result lands on it at zoom 13 and marks it; the pin goes.
    void searchResultLandsAtZoom13()
    {
        open();
        hv::MapPainterInformation &viewport = *page().map().viewport();
        viewport.forceMove(35.0, 139.0, 15);
        const double scale = viewport.scale();
        page().press(kCentre, Qt::RightButton);
        QCOMPARE(page().pins().size(), 1);
        page().page->forceMove(35.25, 139.75, 13);
        QCOMPARE(viewport.zoomLevel(), 13);
        QCOMPARE(viewport.scale(), scale / 4);
        QCOMPARE(viewport.centerLat(), 35.25);
        QCOMPARE(page().pins().size(), 0);
    }

    // The address and coordinate pins ask for their bubble flags for the page's whole life; they read the open
    // tab only while the search panel shows, so a closed panel forgets it and opens again on "RP検索".
    void theSearchTabGoesWithThePanel()
    {
        open();
        container().set(hv::searchedCoordinateLatitudeProvider, std::optional<double>(35.36));
        container().set(hv::searchedCoordinateLongitudeProvider, std::optional<double>(138.73));
        QVERIFY(page().map().layer<hv::AddressMapMarker>());
        hv::CoordinateMapMarker *coordinatePin = page().map().layer<hv::CoordinateMapMarker>();
        QVERIFY(coordinatePin);
        const auto tabs = [this] { return page().page->findChild<hv::SlidingSegmentedControl *>(); };

        QVERIFY(page().rig->click(u"searchMenu"_s));
        QVERIFY(tabs());
        QTest::mouseClick(tabs(), Qt::LeftButton, {},
                          tabs()->segmentRect(int(hv::SegmentMenuState::coordinate)).center().toPoint());
        QCOMPARE(container().read(hv::_segmentStateProvider), hv::SegmentMenuState::coordinate);
        QVERIFY(coordinatePin->bubbleRect());

        QVERIFY(page().rig->click(u"searchMenu"_s));
        QTRY_VERIFY(!tabs());
        QCoreApplication::processEvents();
        QVERIFY(!coordinatePin->bubbleRect());
        QVERIFY(!container().exists(hv::_segmentStateProvider));
        QVERIFY(page().rig->click(u"searchMenu"_s));
        QVERIFY(tabs());
        QCOMPARE(tabs()->currentIndex(), int(hv::SegmentMenuState::rp));
        QVERIFY(!coordinatePin->bubbleRect());
    }

    // A logout and a new sign-in start the page over: no placing, no pin, the new role.
    void aNewSessionStartsOver()
    {
        open();
        setState(hv::SelectMarkerStateType::selecting);
        page().press(kCentre, Qt::RightButton);
        hv::test::awaitTask(container().notifier(hv::sessionStateProvider).logout());
        // The home screen shows the login in its place.
        page().rig->navigator().close(page().page);
        QTRY_VERIFY(!page().page);
        QCoreApplication::processEvents();
        page().rig->signIn(UserRole::general);
        hv::test::awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        page().page = new hv::MapPage(container());
        page().rig->navigator().open(page().page, hv::RouteOptions::page());
        QVERIFY(QTest::qWaitForWindowExposed(page().page));
        QCOMPARE(page().state(), u"none"_s);
        QVERIFY(page().pins().isEmpty());
        QVERIFY(container().read(hv::isShowCautionMarkerProvider));
        QTRY_COMPARE(container().read(hv::map_page::userRoleProvider), UserRole::general);
        QVERIFY(!visible(u"mapFloatMenu"_s));
    }
};

QTEST_MAIN(TestMapPage)
#include "tst_map_page.moc"
