// The one table from menu entries to management screens, with its role check, and the management side
// menu that frames the screens.
#include <algorithm>
#include <optional>

#include <QTest>

#include "common/constant/menu_title.h"
#include "menu_test_rig.h"
#include "support/printable.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/main_menu_item.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/menu/menu_screens.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/home/home_pages.h"
#include "ui/home/kivo_nure_home.h"
#include "ui/rendezvous_point/rendezvous_point_page.h"

using namespace Qt::StringLiterals;
using hv::MenuTitle;
using hv::ProviderContainer;
using hv::UserRole;
using hv::test::awaitTask;
using hv::test::MenuCalls;
using hv::test::MenuRig;

Q_DECLARE_METATYPE(UserRole)
Q_DECLARE_METATYPE(MenuTitle)

namespace {

// The program's routes, each recorded before it is taken.
class RecordingRoutes final : public hv::MenuRoutes
{
public:
    // Shares ownership of the wrapped routes but merely refers to the record, which must therefore
    // outlive this object.
    RecordingRoutes(std::shared_ptr<hv::MenuRoutes> routes, MenuCalls &calls)
        : _routes(std::move(routes)), _calls(calls)
    {}

    void openScreen(ProviderContainer &container, QWidget *from, MenuTitle title) override
    {
        // Written down before the call is passed on, so the entry stands ahead of whatever the
        // real routes cause, and a refused title would be recorded too.
        _calls.calls << u"open "_s + hv::enumEntry(title)->name.toString();
        _routes->openScreen(container, from, title);
    }
    // Passed on without a record of its own; the sync shows through the address, coordinate and
    // dialog entries that the tests compare.
    void syncDatabase(ProviderContainer &container, QWidget *from) override { _routes->syncDatabase(container, from); }
    void openHome(ProviderContainer &container, QWidget *from) override
    {
        _calls.calls << u"home"_s;
        _routes->openHome(container, from);
    }

private:
    std::shared_ptr<hv::MenuRoutes> _routes;
    MenuCalls &_calls;
};

hv::HomePageBuilder named(QString name)
{
    // Holds the name by value, because the builder is called long after named() has returned. Each
    // call makes a new widget without a parent and leaves it to the caller.
    return [name](ProviderContainer &) {
        auto *widget = new QWidget;
        widget->setObjectName(name);
        return widget;
    };
}

// Serves twice: as the expected page for a title and as the list of titles tried for each role.
// The sync has no screen and so no entry here; value() would give an empty string for it.
const QHash<MenuTitle, QString> kPages{
    {MenuTitle::accountManagement, u"accountPage"_s},
    {MenuTitle::accountAttributeManagement, u"accountAttributePage"_s},
    {MenuTitle::locationManagement, u"locationPage"_s},
    {MenuTitle::locationGroupManagement, u"locationGroupPage"_s},
    {MenuTitle::rendezvousPointManagement, u"rendezvousPointPage"_s},
};

} // namespace

class TestMenuScreens final : public QObject
{
    Q_OBJECT

private:
    MenuCalls _calls;
    std::optional<hv::test::AppFixture> _app;
    std::optional<MenuRig> _rig;

    hv::Navigator &navigator() { return _rig->navigator(); }
    QWidget *top() { return _rig->window().top(); }
    // Comparing the result with a list of one name checks two things at once: which screen shows
    // and that no other route is left.
    QStringList routeNames()
    {
        QStringList names;
        for (const hv::RouteHandle &route : navigator().stack().routes()) {
            names << navigator().widgetOf(route)->objectName();
        }
        return names;
    }

    void start(UserRole role, bool online = true)
    {
        // There is no init() in this class, as each test picks its role and connection. The record
        // is therefore emptied here, before the new rig gets hold of it.
        _calls = {};
        _app.emplace();
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kDbVersion, u"1.0.2"_s));
        // The real routes run inside the recording ones, so screens open as in the program. The
        // map and login pages are plain named widgets, enough to tell which of the two a home has
        // chosen.
        _rig.emplace(_calls, std::vector{
                                 hv::menuRoutesProvider.overrideWith([this](hv::Ref) {
                                     return std::shared_ptr<hv::MenuRoutes>(
                                         std::make_shared<RecordingRoutes>(hv::makeScreenMenuRoutes(), _calls));
                                 }),
                                 hv::loginUserNotifierProvider.overrideWith([](hv::Ref ref) {
                                     return std::shared_ptr<hv::LoginUserNotifier>(
                                         std::make_shared<hv::test::QuietLoginUserNotifier>(std::move(ref)));
                                 }),
                                 hv::mapPageProvider.overrideWithValue(named(u"mapPage"_s)),
                                 hv::loginPageProvider.overrideWithValue(named(u"loginPage"_s)),
                             });
        _rig->signIn(role);
        _rig->setOnline(online);
    }

    // A management screen opened from a plain page, as from the map.
    void openScreen(MenuTitle title)
    {
        // The title must be one the signed-in role's menus offer; otherwise this page stays the
        // only route and the waiting compare fails. Clearing the record at the end lets the
        // callers compare their own steps alone.
        auto *from = new QWidget;
        from->setObjectName(u"from"_s);
        navigator().open(from, hv::RouteOptions::page());
        hv::openMenuScreen(_rig->container(), from, title);
        QTRY_COMPARE(routeNames(), QStringList{kPages.value(title)});
        QVERIFY(QTest::qWaitForWindowExposed(top()));
        _calls.clear();
    }

    // The shown entries, top to bottom.
    QList<hv::MainMenuItem *> menuItems()
    {
        QList<hv::MainMenuItem *> items;
        for (hv::MainMenuItem *item : top()->findChildren<hv::MainMenuItem *>()) {
            // Asks whether the item would show along with the top widget, so an entry hidden on
            // its own, such as the sync while offline, is left out whatever the state of the
            // window.
            if (item->isVisibleTo(top())) {
                items << item;
            }
        }
        // findChildren() follows the object tree, not the layout, so the items are sorted by
        // height on the screen. Mapping to the top widget makes the positions comparable even
        // between different parents.
        std::sort(items.begin(), items.end(), [this](const QWidget *a, const QWidget *b) {
            return a->mapTo(top(), QPoint()).y() < b->mapTo(top(), QPoint()).y();
        });
        return items;
    }
    // Null stands for an entry that is absent or hidden, and the tests use that to check that one
    // is not offered.
    hv::MainMenuItem *menuItem(const QString &title)
    {
        for (hv::MainMenuItem *item : menuItems()) {
            if (item->text() == title) {
                return item;
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void cleanup()
    {
        _rig.reset();
        _app.reset();
    }

    // Only the entries of the user's own menus open; every other title leaves the routes as they are.
    void aScreenOpensOnlyForARoleWhoseMenusOfferIt_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<MenuTitle>("title");
        QTest::addColumn<bool>("opens");
        const QList<MenuTitle> admin{MenuTitle::accountManagement, MenuTitle::accountAttributeManagement,
                                     MenuTitle::locationManagement, MenuTitle::locationGroupManagement};
        // Five roles times five screens and the sync make 30 rows. Six of them open: four for the
        // system admin and one each for cs and the data admin.
        for (const UserRole role :
             {UserRole::general, UserRole::cs, UserRole::dataAdmin, UserRole::systemAdmin, UserRole::emergency}) {
            for (auto it = kPages.cbegin(); it != kPages.cend(); ++it) {
                // The two groups do not overlap: the system admin is refused the rendezvous point
                // screen, while cs and the data admin get that one and none of the admin's four.
                const bool opens = role == UserRole::systemAdmin
                                       ? admin.contains(it.key())
                                       : (role == UserRole::cs || role == UserRole::dataAdmin) &&
                                             it.key() == MenuTitle::rendezvousPointManagement;
                QTest::addRow("%s %s", qPrintable(hv::enumEntry(role)->name.toString()),
                              qPrintable(hv::enumEntry(it.key())->name.toString()))
                    << role << it.key() << opens;
            }
            QTest::addRow("%s syncData", qPrintable(hv::enumEntry(role)->name.toString()))
                << role << MenuTitle::syncData << false;
        }
    }

    void aScreenOpensOnlyForARoleWhoseMenusOfferIt()
    {
        QFETCH(UserRole, role);
        QFETCH(MenuTitle, title);
        QFETCH(bool, opens);
        start(role);
        auto *from = new QWidget;
        from->setObjectName(u"from"_s);
        navigator().open(from, hv::RouteOptions::page());
        hv::openMenuScreen(_rig->container(), from, title);
        // A refusal gives nothing to wait for, so the events are processed once and the routes
        // compared directly. A refused title must leave the starting page as the only route.
        QCoreApplication::processEvents();
        QCOMPARE(routeNames(), opens ? QStringList{kPages.value(title)} : QStringList{u"from"_s});
        QCOMPARE(navigator().stack().top().options().kind, hv::RouteKind::page);
    }

    // A detail may lie over the map without a barrier; the screen takes the place of both, and the search is
    // reset once it shows.
    void fromTheMapTheScreenIsTheOnlyRoute()
    {
        start(UserRole::cs);
        QWidget *map = _rig->openBar();
        auto *detail = new QWidget;
        detail->setObjectName(u"detail"_s);
        // Without a barrier the map below stays usable, so its menu can be worked while the detail
        // is the top route.
        navigator().open(detail, hv::RouteOptions::dialog().withBarrier(hv::RouteBarrier::none()));
        QVERIFY(QTest::qWaitForWindowExposed(map));
        _calls.clear();

        _rig->menu().openExtended();
        QVERIFY(_rig->shown<QWidget>(u"mapExtendedMenu"_s));
        hv::MenuEntryButton *entry = nullptr;
        for (auto *button : _rig->shown<QWidget>(u"mapExtendedMenu"_s)->findChildren<hv::MenuEntryButton *>()) {
            entry = button->text() == u"RP管理"_s ? button : entry;
        }
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        // The calls are there as soon as the click returns, the opening before the reset, whereas
        // the change of routes needs the event loop and is waited for.
        QCOMPARE(_calls.calls, (QStringList{u"open rendezvousPointManagement"_s, u"reset 0"_s}));
        QTRY_COMPARE(routeNames(), QStringList{u"rendezvousPointPage"_s});
        auto *page = qobject_cast<hv::RendezvousPointPage *>(top());
        QCOMPARE(page->user(), _rig->container().read(hv::loginUserProvider));
    }

    void theFrameMarksItsScreen()
    {
        start(UserRole::systemAdmin);
        openScreen(MenuTitle::accountManagement);
        auto *bar = top()->findChild<hv::RowMenuBar *>();
        QCOMPARE(bar->title(), u"アカウント管理"_s);
        QStringList titles;
        QStringList current;
        for (hv::MainMenuItem *item : menuItems()) {
            titles << item->text();
            if (item->isCurrent()) {
                current << item->text();
            }
        }
        // The items come sorted, so this checks the order on the screen too. With a connection the
        // sync stands after the four screens, and the way back to the main screen comes last.
        QCOMPARE(titles, (QStringList{u"アカウント管理"_s, u"アカウント属性管理"_s, u"拠点管理"_s,
                                      u"拠点グループ管理"_s, u"データ同期"_s, u"メイン画面に戻る"_s}));
        QCOMPARE(current, QStringList{u"アカウント管理"_s});
        hv::MainMenuItem *marked = menuItem(u"アカウント管理"_s);
        QCOMPARE(marked->contentColour(), hv::AppStyle::kMenuSelection);
        QVERIFY(!marked->isEnabled());
        QCOMPARE(menuItem(u"拠点管理"_s)->contentColour(), hv::AppStyle::kMenuText);
        // The marker bar shows on the menu's left edge beside the marked entry only.
        const QImage image = top()->grab().toImage();
        // Two pixels in from the left edge, at half the entry's height, a point lies on the marker
        // bar where one is drawn. The unmarked entry has to show the menu's background at the same
        // place.
        const QPoint markedAt = marked->mapTo(top(), QPoint(2, marked->height() / 2));
        const QPoint otherAt = menuItem(u"拠点管理"_s)->mapTo(top(), QPoint(2, marked->height() / 2));
        QCOMPARE(image.pixelColor(markedAt), hv::AppStyle::kMenuSelection);
        QCOMPARE(image.pixelColor(otherAt), hv::AppStyle::kMenuBackground);
        QVERIFY(_rig->shown<QWidget>(u"logoutMenuButton"_s));
    }

    void theMarkedEntryIsInertAndAnotherReplacesTheScreen()
    {
        start(UserRole::systemAdmin);
        openScreen(MenuTitle::accountManagement);
        QWidget *account = top();
        // The marked entry is disabled, so the click must neither record a call nor change the top
        // widget. Comparing with the pointer taken before also rules out a new screen of the same
        // kind.
        QTest::mouseClick(menuItem(u"アカウント管理"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(_calls.calls.isEmpty());
        QCOMPARE(top(), account);

        QTest::mouseClick(menuItem(u"拠点管理"_s), Qt::LeftButton);
        // Unlike the extended menu's entries, these leave the search as it is.
        QCOMPARE(_calls.calls, QStringList{u"open locationManagement"_s});
        QTRY_COMPARE(routeNames(), QStringList{u"locationPage"_s});
        QVERIFY(QTest::qWaitForWindowExposed(top()));
        // The new screen brings its own frame, in which the mark has moved to the entry just
        // clicked.
        QVERIFY(menuItem(u"拠点管理"_s)->isCurrent());
        QVERIFY(!menuItem(u"アカウント管理"_s)->isCurrent());
    }

    void theEntriesFollowTheConnection()
    {
        start(UserRole::cs, false);
        openScreen(MenuTitle::rendezvousPointManagement);
        // Offline, cs has the RP管理 entry and the way back, hence two.
        QCOMPARE(menuItems().size(), 2);
        QVERIFY(menuItem(u"RP管理"_s)->isCurrent());
        QVERIFY(!menuItem(u"データ同期"_s));
        _rig->setOnline(true);
        QVERIFY(menuItem(u"データ同期"_s));
        // The sync appears in the open frame between the two others, RP管理 at 0 and the way back at
        // 2, which puts it at 1.
        QCOMPARE(menuItems().indexOf(menuItem(u"データ同期"_s)), 1);
    }

    void theSyncFromTheFrame()
    {
        start(UserRole::cs);
        openScreen(MenuTitle::rendezvousPointManagement);
        // Listening before the count is read means that a notifier made for this subscription is
        // not mistaken for the one the sync has to add.
        hv::ProviderSubscription update = _rig->container().listen(hv::updateLocalDbProvider, [](auto, auto) {});
        const int notifiers = _calls.updateNotifiers;
        QTest::mouseClick(menuItem(u"データ同期"_s), Qt::LeftButton);
        // No reset follows the dialog, unlike after a sync from the extended menu: the frame
        // leaves the search alone.
        QCOMPARE(_calls.calls, (QStringList{u"address"_s, u"coordinate"_s, u"dialog UpdateLocalDbPage (fixed)"_s}));
        QCOMPARE(_calls.updateNotifiers, notifiers + 1);
    }

    void backToTheMainScreenLeavesOneNewHome()
    {
        start(UserRole::cs);
        openScreen(MenuTitle::rendezvousPointManagement);
        QTest::mouseClick(menuItem(u"メイン画面に戻る"_s), Qt::LeftButton);
        QCOMPARE(_calls.calls, QStringList{u"home"_s});
        QTRY_COMPARE(navigator().stack().routes().size(), 1);
        // The cast tells a home from the management screen that was the only route before. The
        // user is still signed in, so the home must have chosen the map over the login page.
        auto *home = qobject_cast<hv::KivoNureHome *>(top());
        QVERIFY(home);
        QCOMPARE(home->page()->objectName(), u"mapPage"_s);
        // Back on the map the panel starts as the bare rail.
        QCOMPARE(_rig->container().read(hv::menuStateProvider), hv::StackMenuState::menuNotExtended);
    }
};

QTEST_MAIN(TestMenuScreens)
#include "tst_menu_screens.moc"
