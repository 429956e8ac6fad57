// The rail and the extended menu by role and connection, and the data sync started from each.
#include <optional>

#include <QCheckBox>
#include <QImage>
#include <QTest>

#include "menu_test_rig.h"
#include "support/printable.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/map_menu.h"
#include "ui/common/menu/map_menu_network_status_item.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"

using namespace Qt::StringLiterals;
using hv::AppStyle;
using hv::StackMenuBar;
using hv::StackMenuState;
using hv::UserRole;
using hv::test::MenuCalls;
using hv::test::MenuRig;

Q_DECLARE_METATYPE(UserRole)

namespace {

// How many pixels of `area` differ from the menus' background: none for an entry drawn invisible.
int inkedPixels(const QImage &image, const QRect &area)
{
    int inked = 0;
    // QRect's bottom() and right() name the last row and column inside the area, so both loops
    // include them: a height of 56 from top 0 ends at 55. An empty area is never entered and gives
    // 0.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Any difference in colour counts, the softened edges of text and icons included. The
            // area is taken in pixels of the image, so widget coordinates fit where one unit is
            // one pixel.
            inked += image.pixelColor(x, y).rgb() != AppStyle::kMenuBackground.rgb() ? 1 : 0;
        }
    }
    return inked;
}

} // namespace

class TestMapMenus final : public QObject
{
    Q_OBJECT

private:
    MenuCalls _calls;
    std::optional<hv::test::AppFixture> _app;
    std::optional<MenuRig> _rig;
    // Does not own the bar and turns null when the bar is destroyed, so no pointer from an earlier
    // row is left over.
    QPointer<StackMenuBar> _bar;

    hv::StackMenuBarNotifier &menu() { return _rig->menu(); }
    StackMenuState state() { return _rig->menuState(); }

    void openBar(UserRole role, bool online)
    {
        // Role and connection are set before the bar opens, so it is built in the wanted state.
        // The record is cleared last, which keeps the calls made while opening out of the tests'
        // comparisons.
        _rig->signIn(role, role == UserRole::emergency);
        _rig->setOnline(online);
        _bar = _rig->openBar();
        _calls.clear();
    }

    template <class T>
    T *inPanel() const
    {
        // Searches the panel of the moment and gives null when there is none or when it holds
        // another menu. Ask again after a change of state, since the rail and the extended menu
        // take each other's place.
        return _bar->panel() ? _bar->panel()->findChild<T *>() : nullptr;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _calls = {};
        // The fixture comes before the rig, and cleanup() takes them down the other way round.
        _app.emplace();
        _rig.emplace(_calls);
    }

    void cleanup()
    {
        _rig.reset();
        _app.reset();
    }

    void theRailByRoleAndConnection_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("syncEnabled");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("statusColour");
        // The second entry is there for general and cs alone. The sync stands last in both lists,
        // and the test relies on that when it takes the last entry for it.
        const QStringList withMemos{u"検索"_s, u"運航管理"_s, u"データ同期"_s};
        const QStringList withoutMemos{u"検索"_s, u"データ同期"_s};
        const QColor on = AppStyle::kOnline;
        const QColor off = AppStyle::kOffline;
        QTest::newRow("general online") << UserRole::general << true << withMemos << true << u"Online"_s << on;
        QTest::newRow("general offline") << UserRole::general << false << withMemos << false << u"Offline"_s << off;
        QTest::newRow("cs online") << UserRole::cs << true << withMemos << true << u"Online"_s << on;
        QTest::newRow("data admin online") << UserRole::dataAdmin << true << withoutMemos << true << u"Online"_s << on;
        QTest::newRow("system admin offline")
            << UserRole::systemAdmin << false << withoutMemos << false << u"Offline"_s << off;
        // The emergency role looks the same with and without a connection: sync disabled, its own
        // status text, and the offline colour even when online.
        QTest::newRow("emergency online")
            << UserRole::emergency << true << withoutMemos << false << u"Offline\n Mode"_s << off;
        QTest::newRow("emergency offline")
            << UserRole::emergency << false << withoutMemos << false << u"Offline\n Mode"_s << off;
    }

    void theRailByRoleAndConnection()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, online);
        QFETCH(QStringList, entries);
        QFETCH(bool, syncEnabled);
        QFETCH(QString, status);
        QFETCH(QColor, statusColour);
        openBar(role, online);
        auto *rail = inPanel<hv::MapMenu>();
        QVERIFY(rail);
        QStringList labels;
        for (const hv::MapMenuEntry *entry : rail->entries()) {
            labels << entry->text();
        }
        QCOMPARE(labels, entries);
        QVERIFY(!rail->selectedIndex());

        const hv::MapMenuEntry *sync = rail->entries().constLast();
        QCOMPARE(sync->isEnabled(), syncEnabled);
        // A disabled entry is not greyed but drawn in the background: nothing of it shows.
        const QImage image = _bar->grab().toImage();
        // The image is grabbed from the bar, so the entry's corner has to be mapped into the bar's
        // coordinates first.
        const int inked = inkedPixels(image, QRect(sync->mapTo(_bar, QPoint(0, 0)), sync->size()));
        // An enabled entry must leave more than 50 differing pixels, so that a few stray ones do
        // not pass for an icon and a label; a disabled one must leave exactly none. The count is
        // printed on failure.
        QVERIFY2(syncEnabled ? inked > 50 : inked == 0, qPrintable(QString::number(inked)));

        auto *statusItem = rail->findChild<hv::MapMenuNetworkStatusItem *>();
        QCOMPARE(statusItem->text(), status);
        QCOMPARE(statusItem->colour(), statusColour);
    }

    // The connection comes and goes under an open rail.
    void theRailFollowsTheConnection()
    {
        // Starts offline, and the same rail is asked before and after the change: it has to update
        // in place, and at once, as no events are processed in between.
        openBar(UserRole::general, false);
        auto *rail = inPanel<hv::MapMenu>();
        QVERIFY(!rail->entries().constLast()->isEnabled());
        _rig->setOnline(true);
        QVERIFY(rail->entries().constLast()->isEnabled());
        QCOMPARE(rail->findChild<hv::MapMenuNetworkStatusItem *>()->text(), u"Online"_s);
    }

    void theExtendedMenuByRoleAndConnection_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("entries");
        // Lists shorter than four are filled up with blanks. The data admin offline has one entry
        // and three blanks, cs online two and two, while the system admin's five entries need no
        // filling.
        const QString blank;
        // Being online adds nothing here: the emergency role gets no sync entry, just as general
        // gets none offline.
        QTest::newRow("emergency online") << UserRole::emergency << true << QStringList(4, blank);
        QTest::newRow("general offline") << UserRole::general << false << QStringList(4, blank);
        QTest::newRow("general online") << UserRole::general << true
                                        << QStringList{u"データ同期"_s, blank, blank, blank};
        QTest::newRow("cs online") << UserRole::cs << true << QStringList{u"RP管理"_s, u"データ同期"_s, blank, blank};
        QTest::newRow("data admin offline")
            << UserRole::dataAdmin << false << QStringList{u"RP管理"_s, blank, blank, blank};
        QTest::newRow("system admin online") << UserRole::systemAdmin << true
                                             << QStringList{u"アカウント管理"_s, u"アカウント属性管理"_s, u"拠点管理"_s,
                                                            u"拠点グループ管理"_s, u"データ同期"_s};
    }

    void theExtendedMenuByRoleAndConnection()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, online);
        QFETCH(QStringList, entries);
        openBar(role, online);
        QVERIFY(_rig->click(u"openExtendedMenu"_s));
        QCOMPARE(state(), StackMenuState::menuExtended);
        auto *extended = inPanel<hv::MapExtendedMenu>();
        QVERIFY(extended);
        QStringList labels;
        for (const hv::MenuEntryButton *entry : extended->entries()) {
            labels << entry->text();
            // The padding rows are empty and inert.
            QCOMPARE(entry->isEnabled(), !entry->text().isEmpty());
            // Code point 0 goes with an empty text and with nothing else, so a padding row has no
            // icon and an entry with a label must have one.
            QCOMPARE(entry->iconCodePoint() == 0, entry->text().isEmpty());
        }
        QCOMPARE(labels, entries);
        // The check box belongs to the sync entry: it exists exactly in the rows that list that
        // entry. The logout button, checked next, must show in every row, even with four blanks.
        QCOMPARE(extended->addressUpdateCheckBox() != nullptr, entries.contains(u"データ同期"_s));
        QVERIFY(_rig->shown<QAbstractButton>(u"logoutMenuButton"_s));
    }

    void closingTheExtendedMenuLeavesTheBareRail()
    {
        openBar(UserRole::cs, true);
        // The search is tapped first, so that the closing has something to forget; without it the
        // bare rail at the end would prove less.
        menu().tapSearch();
        QVERIFY(_rig->click(u"openExtendedMenu"_s));
        QVERIFY(_rig->click(u"closeExtendedMenu"_s));
        QCOMPARE(state(), StackMenuState::menuNotExtended);
        QVERIFY(inPanel<hv::MapMenu>());
        QVERIFY(!inPanel<hv::MapMenu>()->selectedIndex());
        QCOMPARE(_bar->panel()->width(), hv::MapMenu::kWidth);
    }

    void theAddressOptionIsTheUpdatesSetting()
    {
        openBar(UserRole::general, true);
        menu().openExtended();
        QCheckBox *option = inPanel<hv::MapExtendedMenu>()->addressUpdateCheckBox();
        QCOMPARE(option->text(), u"住所マスタ更新"_s);
        // The option starts checked. The first tap sets the provider to false, the second back to
        // true; then the provider is set to false from outside and the box has to follow, so the
        // two are tied in both directions.
        QVERIFY(option->isChecked());
        QTest::mouseClick(option, Qt::LeftButton);
        QCOMPARE(_rig->container().read(hv::isValidAddressUpdateProvider), false);
        QTest::mouseClick(option, Qt::LeftButton);
        QCOMPARE(_rig->container().read(hv::isValidAddressUpdateProvider), true);
        _rig->container().set(hv::isValidAddressUpdateProvider, false);
        QVERIFY(!option->isChecked());
        // The tap on the option is not a tap on its entry.
        QVERIFY(!_calls.calls.contains(u"onTapSyncData"_s));
    }

    // The rail's sync keeps the searched rendezvous point and ends as the bare rail; the extended menu's
    // forgets it, resets the search and stays open. Each opens the update from a fresh notifier.
    void theSyncFromEachMapMenu_data()
    {
        QTest::addColumn<bool>("fromExtendedMenu");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<StackMenuState>("after");
        const QString dialog = u"dialog UpdateLocalDbPage (fixed)"_s;
        // The rail records just the sync's own steps. The extended menu puts onTapSyncData before
        // them and the reset after the dialog, and the compare checks this order as well as the
        // content.
        QTest::newRow("rail") << false << QStringList{u"address"_s, u"coordinate"_s, dialog}
                              << StackMenuState::menuNotExtended;
        QTest::newRow("extended menu") << true
                                       << QStringList{u"onTapSyncData"_s, u"address"_s, u"coordinate"_s, dialog,
                                                      u"reset 0"_s}
                                       << StackMenuState::menuExtended;
    }

    void theSyncFromEachMapMenu()
    {
        QFETCH(bool, fromExtendedMenu);
        QFETCH(QStringList, calls);
        QFETCH(StackMenuState, after);
        openBar(UserRole::cs, true);
        // The subscription keeps the provider in use for the whole test. The count is read after
        // it, so a notifier built for the subscription is already included and the click has to
        // add exactly one more.
        hv::ProviderSubscription update = _rig->container().listen(hv::updateLocalDbProvider, [](auto, auto) {});
        const int notifiers = _calls.updateNotifiers;
        // Done for both rows: it gives the rail's sync a search to end, since that row has to
        // finish as the bare rail.
        menu().tapSearch();
        if (fromExtendedMenu) {
            menu().openExtended();
        }
        QVERIFY(_rig->click(fromExtendedMenu ? u"syncDataEntry"_s : u"syncDataMenu"_s));
        QCOMPARE(_calls.calls, calls);
        QCOMPARE(state(), after);
        QCOMPARE(_calls.updateNotifiers, notifiers + 1);

        // Closes the dialog and syncs once more, from the extended menu in either row. Expecting
        // two more notifiers than at the start shows that the second update does not reuse the
        // first one's. It also relies on clear() leaving the notifier count alone.
        _rig->navigator().pop();
        _calls.clear();
        menu().openExtended();
        QVERIFY(_rig->click(u"syncDataEntry"_s));
        QCOMPARE(_calls.updateNotifiers, notifiers + 2);
    }
};

QTEST_MAIN(TestMapMenus)
#include "tst_map_menus.moc"
