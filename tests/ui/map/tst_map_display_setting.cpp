/*
 * Drives the map's display setting panel through mouse clicks and through the state container, and
 * checks that the two stay in step. Before each test a fresh container and a plain widget standing
 * in for the map are built; the panel becomes that widget's child and is torn down before the
 * container it was given. A click should change a provider, and a provider set from the test
 * should move a switch, change the rows or hide the panel. The last test swaps the plain widget
 * for a real map page, to check that the page fills in the user role and places the panel itself.
 */
#include <array>
#include <memory>
#include <optional>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/map_tile_files.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/common/toggle_switch.h"
#include "ui/map/map_display_setting.h"
#include "ui/map/map_page.h"
#include "ui/map/map_visibility_switch.h"

using namespace Qt::StringLiterals;
using hv::MapDisplaySetting;
using hv::MapVisibilitySwitch;
using hv::StateProvider;
using hv::UserRole;

namespace {

// The labels from top to bottom, also used to look rows up, so the line breaks inside them must
// match the panel's text. Each position pairs with the same position in kFlags; a change in one
// list needs the same change in the other.
const QStringList kAllRows{u"注意情報を表示"_s, u"自拠点グループ\nRPのみ表示"_s, u"一時停止ステータス\nRPを非表示"_s,
                           u"吹き出しを表示"_s, u"空域を表示"_s};

// The flags of the rows, in the rows' order.
const std::array<const StateProvider<bool> *, 5> kFlags{
    &hv::isShowCautionMarkerProvider, &hv::isShowRpRelatedBaseOnlyMarkerProvider, &hv::isShowValidRpOnlyMarkerProvider,
    &hv::isShowSpeechBubbleOfPinProvider, &hv::shouldShowAirspaceProvider};

} // namespace

// Registers the enum with Qt's meta-type system, which carries the values of the test tables. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(UserRole)

class TestMapDisplaySetting final : public QObject
{
    Q_OBJECT

private:
    // Optional, like the clock and the container, so that init() can build a new one for each test
    // and cleanup() can destroy them in a chosen order.
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    // Parent and owner of the panel, and the area in whose corner the panel places itself.
    std::unique_ptr<QWidget> _map;
    // Not owned here: the panel goes when its parent goes, or when a test deletes it.
    MapDisplaySetting *_panel = nullptr;

    // The parent is already on screen by now, and Qt does not show a child added to a visible
    // parent by itself, hence the call to show().
    void makePanel()
    {
        _panel = new MapDisplaySetting(*_container, _map.get());
        _panel->show();
    }

    // The rows the panel shows, top down, as their labels.
    QStringList visibleRows() const
    {
        QStringList labels;
        for (const MapVisibilitySwitch *row : _panel->findChildren<MapVisibilitySwitch *>()) {
            // Asks whether the row would be visible if the panel were, so the answer does not
            // depend on the panel's own state. A row inside a hidden container does not count.
            if (row->isVisibleTo(_panel)) {
                labels.append(row->label());
            }
        }
        return labels;
    }

    // Finds hidden rows as well. A label that no row carries gives null, and the tests use the
    // result without checking it.
    MapVisibilitySwitch *row(const QString &label) const
    {
        for (MapVisibilitySwitch *row : _panel->findChildren<MapVisibilitySwitch *>()) {
            if (row->label() == label) {
                return row;
            }
        }
        return nullptr;
    }

    QWidget *header() const { return _panel->findChild<QWidget *>(u"displaySettingHeader"_s); }

    // The position is in the widget's own coordinates, not the panel's or the map's.
    void tap(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }

    bool extended() { return _container->read(hv::_shouldExtendSettingProvider); }

private slots:
    // Runs once, before any widget exists, so the pixel sizes checked below are measured with the
    // app's own style.
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        // The fixture comes first because the container's tile cache uses its folders, and the
        // clock must exist before the container receives it.
        _fixture.emplace();
        _clock.emplace();
        // The map page shows tiles from the fixture's folder, never from the network.
        _container.emplace(*_clock, hv::test::offlineTileCache(_fixture->directories()));
        _map = std::make_unique<QWidget>();
        _map->resize(1000, 700);
        _map->show();
        // The tests check isVisible(), which for a child also depends on its window being shown.
        QVERIFY(QTest::qWaitForWindowExposed(_map.get()));
    }

    void cleanup()
    {
        // Takes the reverse order of init(): the panel was given the container, so it must be
        // gone, together with its parent, before the container is.
        _map.reset();
        _panel = nullptr;
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    // Folded it is a 131 x 58 button 24 px from the top right corner; unfolded 250 wide, still in that corner,
    // also after the map changes size. A tap anywhere on the header row folds it again.
    void headerTapsFoldAndUnfoldInTheCorner()
    {
        makePanel();
        QCOMPARE(_panel->size(), QSize(131, 58));
        // QRect counts its right edge as the last pixel inside, hence the extra 1: 1000 - 24 - 1 =
        // 975.
        QCOMPARE(_panel->geometry().topRight(), QPoint(1000 - 24 - 1, 24));
        QVERIFY(!_panel->findChild<QWidget *>(u"displaySettingRows"_s)->isVisible());

        tap(header(), header()->rect().center());
        QVERIFY(extended());
        QCOMPARE(_panel->width(), 250);
        // The header of 58, then 1, five rows of 58 and 8 more: 357 in all.
        QCOMPARE(_panel->height(), 58 + 1 + 5 * 58 + 8);
        QCOMPARE(_panel->geometry().topRight(), QPoint(1000 - 24 - 1, 24));
        _map->resize(800, 600);
        QCOMPARE(_panel->geometry().topRight(), QPoint(800 - 24 - 1, 24));

        // The empty middle of the header, between the title and the glyph.
        tap(header(), QPoint(150, 29));
        QVERIFY(!extended());
        QCOMPARE(_panel->size(), QSize(131, 58));
        QCOMPARE(_panel->geometry().topRight(), QPoint(800 - 24 - 1, 24));

        // A tap on a row is no tap on the header.
        _container->set(hv::_shouldExtendSettingProvider, true);
        // The provider was set without a tap, which unfolds the panel and makes the row reachable.
        // If the click were passed on to the header, the panel would fold and the next check would
        // fail.
        tap(row(u"空域を表示"_s), QPoint(40, 29));
        QVERIFY(extended());
    }

    void switchRowsFollowTheRole_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QStringList>("rows");
        QStringList withoutGroup = kAllRows;
        // Index 1 is the row about the user's own base group, which three of the five roles do not
        // get.
        withoutGroup.removeAt(1);
        QTest::newRow("general") << UserRole::general << kAllRows;
        QTest::newRow("cs") << UserRole::cs << kAllRows;
        QTest::newRow("dataAdmin") << UserRole::dataAdmin << withoutGroup;
        QTest::newRow("systemAdmin") << UserRole::systemAdmin << withoutGroup;
        QTest::newRow("emergency") << UserRole::emergency << withoutGroup;
    }
    void switchRowsFollowTheRole()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, rows);
        // The rows of a folded panel are hidden along with their container, so visibleRows() would
        // be empty without this.
        _container->set(hv::_shouldExtendSettingProvider, true);
        makePanel();
        _container->set(hv::map_page::userRoleProvider, role);
        QCOMPARE(visibleRows(), rows);
        // The role read after a later first frame changes the rows of an open panel.
        _container->set(hv::map_page::userRoleProvider,
                        role == UserRole::general ? UserRole::dataAdmin : UserRole::general);
        // A general user turns into a data administrator and drops to 4 rows; the other roles turn
        // into general and end with 5. For cs the count stays at 5, for the three others it rises
        // from 4.
        QCOMPARE(visibleRows().size(), role == UserRole::general ? 4 : 5);
    }

    // Each switch shows its flag and writes it when flipped; a flag changed elsewhere moves its switch.
    void eachSwitchWritesAndFollowsItsFlag()
    {
        _container->set(hv::_shouldExtendSettingProvider, true);
        makePanel();
        for (qsizetype i = 0; i < kAllRows.size(); ++i) {
            const StateProvider<bool> &flag = *kFlags.at(static_cast<std::size_t>(i));
            hv::ToggleSwitch *toggle = row(kAllRows.at(i))->toggle();
            // Every flag starts as true, so the tap below has to turn it off.
            QVERIFY2(toggle->isChecked(), qPrintable(kAllRows.at(i)));
            tap(toggle, toggle->rect().center());
            QVERIFY2(!_container->read(flag), qPrintable(kAllRows.at(i)));
            QVERIFY(!toggle->isChecked());
            // The way back goes through the container, without a click, to show that the switch
            // listens to its flag.
            _container->set(flag, true);
            QVERIFY(toggle->isChecked());
        }
    }

    // Shown only while no caution is being placed (any state but "selecting" and "adding") and no detail is
    // open over the map.
    void visibilityFollowsPlacingAndDetails_data()
    {
        QTest::addColumn<QString>("placing");
        QTest::addColumn<bool>("cautionDetail");
        QTest::addColumn<bool>("rendezvousPointDetail");
        QTest::addColumn<bool>("shown");
        // Four placing states and two details that are open or closed give 16 rows. The panel is
        // shown in two of them: none and moving, each with both details closed.
        for (const QString &placing : {u"none"_s, u"selecting"_s, u"adding"_s, u"moving"_s}) {
            const bool placingNow = placing == u"selecting"_s || placing == u"adding"_s;
            for (const bool caution : {false, true}) {
                for (const bool rendezvousPoint : {false, true}) {
                    QTest::addRow("%s, caution %d, point %d", qPrintable(placing), caution, rendezvousPoint)
                        << placing << caution << rendezvousPoint << (!placingNow && !caution && !rendezvousPoint);
                }
            }
        }
    }
    void visibilityFollowsPlacingAndDetails()
    {
        QFETCH(QString, placing);
        QFETCH(bool, cautionDetail);
        QFETCH(bool, rendezvousPointDetail);
        QFETCH(bool, shown);
        makePanel();
        QVERIFY(_panel->isVisible());
        _container->set(hv::selectCautionMarkerStateProvider, placing);
        _container->set(hv::isShowDetailCautionProvider, cautionDetail);
        _container->set(hv::isShowDetailRendezvousPointPageProvider, rendezvousPointDetail);
        // This provider is not set here; it is derived from the two details and must be true as
        // soon as either is open.
        QCOMPARE(_container->read(hv::isOpeningMainPageDialogProvider), cautionDetail || rendezvousPointDetail);
        QCOMPARE(_panel->isVisible(), shown);
        // Back to the map alone: shown again.
        _container->set(hv::selectCautionMarkerStateProvider, u"none"_s);
        _container->set(hv::isShowDetailCautionProvider, false);
        _container->set(hv::isShowDetailRendezvousPointPageProvider, false);
        QVERIFY(_panel->isVisible());
    }

    // Hidden, never destroyed: it comes back unfolded with the switches as they were.
    void hidingKeepsTheState()
    {
        makePanel();
        tap(header(), header()->rect().center());
        // The pointer is used again after the panel has been hidden, which works because hiding
        // leaves the switch in place.
        hv::ToggleSwitch *airspace = row(u"空域を表示"_s)->toggle();
        tap(airspace, airspace->rect().center());
        // Becomes null if the panel is destroyed, so a panel that was deleted and rebuilt would
        // not pass for the same one.
        const QPointer<MapDisplaySetting> panel(_panel);

        _container->set(hv::selectCautionMarkerStateProvider, u"selecting"_s);
        _container->set(hv::isShowDetailCautionProvider, true);
        QVERIFY(!_panel->isVisible());
        // The flags outlive any number of turns while hidden.
        QCoreApplication::processEvents();
        // Turns of the event loop give a delayed disposal of unused state the chance to run, and
        // the flags must survive it.
        QCoreApplication::processEvents();
        _container->set(hv::selectCautionMarkerStateProvider, u"none"_s);
        _container->set(hv::isShowDetailCautionProvider, false);

        QVERIFY(panel);
        QVERIFY(_panel->isVisible());
        QVERIFY(extended());
        QCOMPARE(_panel->width(), 250);
        QVERIFY(!airspace->isChecked());
        QVERIFY(!_container->read(hv::shouldShowAirspaceProvider));
    }

    // The flags live with the panel: a new map page's panel starts folded with every switch on.
    void aNewPanelStartsFoldedWithEverySwitchOn()
    {
        makePanel();
        tap(header(), header()->rect().center());
        // Every switch is turned off first. Otherwise flags left over from the old panel would
        // look the same as fresh ones.
        for (const QString &label : kAllRows) {
            hv::ToggleSwitch *toggle = row(label)->toggle();
            tap(toggle, toggle->rect().center());
        }
        // Qt takes a deleted child out of its parent, so the map widget will not delete it again.
        // The pointer must not be used until makePanel() sets it anew.
        delete _panel;
        // The flags may go some time after the panel does, so the test waits for one of them and
        // then checks the rest.
        QVERIFY(QTest::qWaitFor([this] { return !_container->exists(hv::shouldShowAirspaceProvider); }));
        for (const StateProvider<bool> *flag : kFlags) {
            QVERIFY(!_container->exists(*flag));
        }
        QVERIFY(!_container->exists(hv::_shouldExtendSettingProvider));

        makePanel();
        QCOMPARE(_panel->size(), QSize(131, 58));
        for (qsizetype i = 0; i < kAllRows.size(); ++i) {
            QVERIFY(row(kAllRows.at(i))->toggle()->isChecked());
            QVERIFY(_container->read(*kFlags.at(static_cast<std::size_t>(i))));
        }
    }

    // After the map's first frame the page stores the role of the preferences; the rows follow it.
    void theMapPageReadsTheRoleAfterItsFirstFrame_data()
    {
        // An empty optional means that no role is written at all, which is a different case from a
        // stored code that nobody knows; both end as general.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<UserRole>("role");
        QTest::newRow("cs") << std::optional<QString>(u"heli_cs"_s) << UserRole::cs;
        QTest::newRow("data administrator") << std::optional<QString>(u"heli_data_admin"_s) << UserRole::dataAdmin;
        QTest::newRow("none stored") << std::optional<QString>() << UserRole::general;
        QTest::newRow("unknown code") << std::optional<QString>(u"pilot"_s) << UserRole::general;
    }
    void theMapPageReadsTheRoleAfterItsFirstFrame()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(UserRole, role);
        // Preferences are written and awaited before the page exists, so they are in place when it
        // reads them.
        hv::test::awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        if (stored) {
            hv::test::awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kRole, *stored));
        }
        // Left from an earlier page: the role is overwritten, not kept.
        _container->set(hv::map_page::userRoleProvider, UserRole::emergency);
        // The plain map widget is not needed here: the page brings its own panel, and _panel stays
        // null.
        _map.reset();
        // The page is local to the test, so it is destroyed before cleanup() drops the container
        // it uses.
        auto page = std::make_unique<hv::MapPage>(*_container);
        // Building the page must leave the role alone. No row of the table expects emergency, so a
        // role that was not overwritten later would show up in the check after the first frame.
        QCOMPARE(_container->read(hv::map_page::userRoleProvider), UserRole::emergency);
        page->resize(1000, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCOMPARE(_container->read(hv::map_page::userRoleProvider), role);

        auto *panel = page->findChild<MapDisplaySetting *>();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry().topRight(), QPoint(1000 - 24 - 1, 24));
        // Above the map area.
        QWidget *hit = page->childAt(panel->geometry().center());
        // childAt() returns the topmost child at that point. If the map area covered the panel,
        // the result would be neither the panel nor one of its children.
        QVERIFY(hit == panel || panel->isAncestorOf(hit));
    }
};

// Starts a full QApplication, which the widgets, the mouse clicks and qApp in initTestCase() rely
// on.
QTEST_MAIN(TestMapDisplaySetting)
#include "tst_map_display_setting.moc"
