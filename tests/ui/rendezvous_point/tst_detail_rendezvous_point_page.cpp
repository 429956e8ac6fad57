// The rendezvous-point detail's rows, its photos as the check finds them, and its close.
#include <memory>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "../flight_memo/flight_memo_fakes.h"
#include "state/connectivity_state.h"
#include "support/fake_clock.h"
#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/attachment/attachment_photo_grid.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/map/map_notification.h"
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"

using namespace Qt::StringLiterals;
using hv::DetailRendezvousPointPage;
using hv::FileDetail;
using hv::RendezvousPoint;

namespace {

// The id also makes up the URL and the file name: "a" gives a.jpg in both.
std::shared_ptr<FileDetail> photo(const QString &id)
{
    return std::make_shared<FileDetail>(FileDetail{id, u"https://files.invalid/"_s + id + u".jpg"_s, id + u".jpg"_s});
}

} // namespace

// Opens the page in a rig and checks what its widgets show. open() returns only when the photo
// check has finished, so the tests can read the photo grid without waiting.
class TestDetailRendezvousPointPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    // The two subscriptions keep the page's flag and the selected id listened to while a test
    // runs, so their values can still be read after the page has closed.
    hv::ProviderSubscription _shown;
    hv::ProviderSubscription _selected;

    DetailRendezvousPointPage *open(const RendezvousPoint &point,
                                    hv::DetailRendezvousPointPageType type = hv::DetailRendezvousPointPageType::rpPage,
                                    std::shared_ptr<const hv::User> user = nullptr)
    {
        // Without a user the page gets a data administrator, for whom the bearing row shows "-".
        if (!user) {
            user = std::make_shared<const hv::User>(hv::User{.userId = u"u"_s, .role = u"heli_data_admin"_s});
        }
        auto *page = new DetailRendezvousPointPage(_rig->container(), std::make_shared<const RendezvousPoint>(point),
                                                   std::move(user), type);
        _rig->navigator().open(page, hv::RouteOptions::dialog().withDismissable(false));
        // The macros return without a value on failure, so they need a void lambda inside this
        // function. The flag is awaited for points without photos too.
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(page));
            QTRY_VERIFY(_rig->container().read(hv::isRPCheckedImagesExistsProvider));
        }();
        return page;
    }
    static QString text(QWidget *page, const QString &key) { return page->findChild<QLabel *>(key)->text(); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        // A new rig for each test, listened to before any page opens.
        _rig.emplace();
        _shown = _rig->container().listen(hv::isShowDetailRendezvousPointPageProvider, [](bool, bool) {});
        _selected = _rig->container().listen(hv::selectedRendezvousPointIdProvider, [](const auto &, const auto &) {});
    }
    void cleanup()
    {
        // The subscriptions belong to the rig's container and are released before it.
        _shown = {};
        _selected = {};
        _rig.reset();
    }

    // Codes decoded with their fallbacks, "-" for a data administrator, no add button from the list; offline
    // three photos without files give rows of two and one placeholders.
    void rowsAndPhotos()
    {
        // The codes are chosen to show each kind of decoding: status 7 appears as 無効, type 0 as an
        // empty text and adiz 0 as N. The height checked below is 1080 * 0.83 = 896.4, rounded to
        // 896.
        DetailRendezvousPointPage *page =
            open(RendezvousPoint{.rendezvousPointId = 3,
                                 .rendezvousPointName = u"河川敷"_s,
                                 .rendezvousPointNameRubi = u"かせんじき"_s,
                                 .rendezvousPointType = 0,
                                 .rendezvousPointStatus = 7,
                                 .managementCodeSub = u"12"_s,
                                 .gpsNumber = u"A100"_s,
                                 .elevation = 120,
                                 .adiz = 0,
                                 .vicinityPhotoFiles = hv::ConstList<std::shared_ptr<FileDetail>>{
                                     photo(u"a"_s), photo(u"b"_s), photo(u"c"_s)}});
        // The title begins with the sub management code and the GPS number, separated by a space.
        QVERIFY(page->title().startsWith(u"12 A100"_s));
        // 480 wide and 83 % of the window's height, also from the management page.
        QCOMPARE(page->size(), QSize(480, qRound(1080 * 0.83)));
        QCOMPARE(text(page, u"rendezvousPointNameRubi"_s), u"かせんじき"_s);
        QCOMPARE(text(page, u"rendezvousPointName"_s), u"河川敷"_s);
        QCOMPARE(text(page, u"status"_s), u"無効"_s);
        QCOMPARE(text(page, u"type"_s), QString());
        QCOMPARE(text(page, u"adiz"_s), u"N"_s);
        QCOMPARE(text(page, u"elevation"_s), u"120"_s);
        QCOMPARE(text(page, u"bearingDistanceTime"_s), u"-"_s);
        // A missing date leaves the row empty; the "-" is kept for what the role does not get.
        QCOMPARE(text(page, u"registeredAt"_s), QString());
        QVERIFY(page->findChild<QToolButton *>(u"addDestinationButton"_s)->isHidden());
        auto *grid = page->findChild<hv::AttachmentPhotoGrid *>();
        QVERIFY(grid);
        // The photos are laid out two to a row: a and b fill row 0, c takes the first cell of row
        // 1, and the second cell stays empty.
        auto *layout = qobject_cast<QGridLayout *>(grid->layout());
        QCOMPARE(layout->rowCount(), 2);
        QVERIFY(layout->itemAtPosition(1, 0));
        QCOMPARE(layout->itemAtPosition(1, 1), nullptr);
        QCOMPARE(grid->findChildren<hv::AttachmentPlaceholder *>().size(), 3);
        // Showing the placeholders must not cost a request to the server.
        QCOMPARE(_rig->server.requests().size(), 0);
    }

    // From the map, a cs user online adds the point with the header's button: an empty memo gets the base's
    // hospital first, then the point, with the normal notice, and is sent; a full memo gets nothing and the red
    // notice, and has nothing to send.
    void theMemoButtonAddsThePoint_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("destinations");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("isError");
        QTest::newRow("empty memo") << 0 << QStringList{u"基地病院1"_s, u"河川敷"_s}
                                    << u"運航情報の末尾に\n河川敷\nを追加しました"_s << false;
        // The names the stored memo's own destinations have, 地点0 and up. Finding exactly these
        // after the click proves that a full memo is left unchanged.
        QStringList full;
        for (int i = 0; i < hv::kMaxFlightMemoEntries; ++i) {
            full << u"地点%1"_s.arg(i);
        }
        QTest::newRow("full memo") << hv::kMaxFlightMemoEntries << full
                                   << u"運航情報の登録に\n失敗しました\n１日の登録上限値を\n超えています"_s << true;
    }
    void theMemoButtonAddsThePoint()
    {
        QFETCH(int, entries);
        QFETCH(QStringList, destinations);
        QFETCH(QString, notice);
        QFETCH(bool, isError);
        const QDateTime now(QDate(2025, 5, 15), QTime(9, 30));
        // Built from the same `now` as the rig below, so the stored memo belongs to the day the
        // page takes for today.
        const hv::test::FakeClock clock(now);
        const std::shared_ptr<hv::Location> base = hv::test::baseOne();
        auto stored = std::make_shared<hv::test::StoredFlightMemos>(QList<hv::FlightMemo>{});
        // For 0 entries nothing is stored, so the click starts a new memo.
        if (entries > 0) {
            stored->setMemos({hv::test::memoOn(clock, 5, *base, 0, entries)});
        }
        auto server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        // init() has already built a rig and subscribed to it. Both subscriptions are released
        // first, because emplace() destroys that rig and its container.
        _shown = {};
        _selected = {};
        // This rig gets the memo fakes and the fixed time, which the plain one from init() lacks.
        _rig.emplace(hv::test::memoFakes(stored, server), now);
        _shown = _rig->container().listen(hv::isShowDetailRendezvousPointPageProvider, [](bool, bool) {});
        const std::shared_ptr<hv::User> user = hv::test::userAt(u"heli_cs"_s, base);
        // Set before the page opens, since the button depends on both the connection and the
        // user's role.
        _rig->container().set(hv::connectivityResultProvider, hv::ConnectivityResult::wifi);
        _rig->container().set(hv::loginUserProvider, user);

        DetailRendezvousPointPage *page = open(
            RendezvousPoint{
                .rendezvousPointId = 3, .rendezvousPointName = u"河川敷"_s, .latitude = 35.5, .longitude = 139.5},
            hv::DetailRendezvousPointPageType::mainPage, user);
        auto *button = page->findChild<QToolButton *>(u"addDestinationButton"_s);
        // The button's visibility is waited for, not checked at once, because the memos may still
        // be loading when the page is exposed.
        QTRY_VERIFY(button->isVisible());
        _rig->window().click(button);
        // The notice is read straight after the click without waiting, so the page has to show it
        // while it handles the click.
        const hv::MapNotification *shown = hv::MapNotification::of(page);
        QVERIFY(shown);
        QCOMPARE(shown->currentText(), notice);
        QCOMPARE(shown->currentIsError(), isError);
        // The names are read from the container's current memo and not from the page, which shows
        // that the click changed the shared state.
        QStringList names;
        const auto memo = _rig->container().read(hv::currentFlightMemoNotifierProvider);
        for (const auto &d : memo->destinations) {
            names << d.rendezvousPointName;
        }
        QCOMPARE(names, destinations);
        // An empty memo gives one save, which arrives after the click and is waited for; a full
        // one gives none.
        QTRY_COMPARE(server->saves.size(), entries < hv::kMaxFlightMemoEntries ? 1 : 0);
    }

    void closeClearsTheFlagAndTheSelection()
    {
        DetailRendezvousPointPage *page = open(RendezvousPoint{.rendezvousPointId = 3});
        // The selection is set by hand, as no map or list has picked the point in this test.
        _rig->container().set(hv::selectedRendezvousPointIdProvider, std::optional<qint64>(3));
        // The test never sets this flag: opening the page raises it, and it may take a turn of the
        // event loop to do so.
        QTRY_VERIFY(_rig->container().read(hv::isShowDetailRendezvousPointPageProvider));
        _rig->window().click(page->findChild<QToolButton *>(u"closeButton"_s));
        // The flag and the selection are checked only after the page's route is gone, so both must
        // be cleared by then.
        QTRY_COMPARE(_rig->window().routesShowing<DetailRendezvousPointPage>(), 0);
        QVERIFY(!_rig->container().read(hv::isShowDetailRendezvousPointPageProvider));
        QCOMPARE(_rig->container().read(hv::selectedRendezvousPointIdProvider), std::nullopt);
    }
};

// Creates the application object that initTestCase() styles. The .moc include follows because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDetailRendezvousPointPage)
#include "tst_detail_rendezvous_point_page.moc"
