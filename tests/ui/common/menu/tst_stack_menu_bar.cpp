// The side panel over the map: its layouts and widths by state, its absence while a caution is placed, the
// flight-memo pin it clears, the search panel's tabs, and the map page's callbacks.
#include <memory>
#include <optional>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "menu_test_rig.h"
#include "model/map/map_painter_information.h"
#include "support/layout_faults.h"
#include "support/printable.h"
#include "ui/common/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/menu/map_menu.h"
#include "ui/common/menu/rp_search/rp_search_condition.h"
#include "ui/common/menu/rp_search/rp_search_result.h"
#include "ui/common/menu/side_panel_frame.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/menu/stack_menu_search_panel.h"
#include "ui/common/menu/stack_menu_white_title.h"
#include "ui/common/sliding_segmented_control.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;
using hv::SegmentMenuState;
using hv::StackMenuBar;
using hv::StackMenuState;
using hv::UserRole;
using hv::test::awaitTask;
using hv::test::MenuCalls;
using hv::test::MenuRig;

// addColumn and QFETCH carry their values through the meta-type system, so both enums are declared
// to it here, outside any namespace as the macro requires.
Q_DECLARE_METATYPE(StackMenuState)
Q_DECLARE_METATYPE(SegmentMenuState)

namespace {

constexpr int kPanelMargin = 24;

// Lets replaced panels go and unused providers be disposed.
void settle()
{
    // processEvents alone does not deliver deferred deletions posted at the same event loop level,
    // so they are sent explicitly first. The second turn picks up deletions that the events of the
    // first one have posted.
    for (int turn = 0; turn < 2; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Counts the focus that moves as a Tab press moves it.
class TabFocusSpy final : public QObject
{
public:
    int moves = 0;

protected:
    // Installed on the application, the filter sees the events of every object in the main thread.
    // It returns false so that each event still reaches its receiver and the focus behaves as it
    // would without the spy.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            moves += reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ? 1 : 0;
        }
        return false;
    }
};

} // namespace

class TestStackMenuBar final : public QObject
{
    Q_OBJECT

private:
    MenuCalls _calls;
    std::optional<hv::test::AppFixture> _app;
    // Built after _app and reset before it, in init and cleanup.
    std::optional<MenuRig> _rig;
    // Turns null by itself when the bar is destroyed, so a test can tell a bar that has gone from
    // one that is only hidden.
    QPointer<StackMenuBar> _bar;

    hv::StackMenuBarNotifier &menu() { return _rig->menu(); }
    StackMenuState state() { return _rig->menuState(); }
    void openBar() { _bar = _rig->openBar(); }

    // Drives the notifier from the bare rail to the target. The first case does nothing, so the
    // menu must be in menuNotExtended when this is called. The results are reached by way of the
    // search layout, as they are shown beside the search panel.
    void reach(StackMenuState target)
    {
        switch (target) {
        case StackMenuState::menuNotExtended:
            break;
        case StackMenuState::menuExtended:
            menu().openExtended();
            break;
        case StackMenuState::menuNotExtendedWithSearch:
            menu().tapSearch();
            break;
        case StackMenuState::menuNotExtendeWithRpSearchResult:
            menu().tapSearch();
            menu().showResults();
            break;
        case StackMenuState::menuNotExtendedWithFlightMemo:
            menu().tapFlightMemo();
            break;
        }
    }

    // Gives null when there is no panel, no match, or a match that is hidden within the panel.
    // Only the first match is looked at, so a hidden one masks a visible one after it. An omitted
    // name matches widgets of any name. isVisibleTo asks about the panel alone, so the answer does
    // not depend on the window being on screen.
    template <class T>
    T *inPanel(const QString &name = {}) const
    {
        QWidget *panel = _bar->panel();
        if (!panel) {
            return nullptr;
        }
        T *found = panel->findChild<T *>(name);
        return found && found->isVisibleTo(panel) ? found : nullptr;
    }

    hv::SlidingSegmentedControl *tabs() const { return inPanel<hv::SlidingSegmentedControl>(); }
    // Needs the search panel open, since tabs() is null otherwise and is not checked here. An
    // index outside the labels gives an empty string.
    QString openTab() const { return tabs()->labels().value(tabs()->currentIndex()); }

    // The index is the number of a SegmentMenuState, so the enum has to keep the order of the
    // segments. Like openTab, it needs the search panel open.
    void tapTab(int index)
    {
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->segmentRect(index).center().toPoint());
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Runs before each data row as well as before each plain test, so no menu state, provider
    // value or recorded call carries over from one row to the next.
    void init()
    {
        _calls = {};
        _app.emplace();
        _rig.emplace(_calls);
        _rig->signIn(UserRole::cs);
    }

    // Takes things down in the reverse order of init.
    void cleanup()
    {
        _rig.reset();
        _app.reset();
    }

    // The widths add up from the columns: the rail takes 80, the search panel 400 more (480), the
    // results another 552 (1032), and the flight memo 396 beside the rail (476). The extended menu
    // replaces the rail and is 248 wide by itself.
    void eachStateHasItsLayoutAndWidth_data()
    {
        QTest::addColumn<StackMenuState>("target");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("bare rail") << StackMenuState::menuNotExtended << 80 << QStringList{u"mapMenu"_s};
        QTest::newRow("extended") << StackMenuState::menuExtended << 248 << QStringList{u"mapExtendedMenu"_s};
        QTest::newRow("search") << StackMenuState::menuNotExtendedWithSearch << 480
                                << QStringList{u"mapMenu"_s, u"searchPanel"_s};
        QTest::newRow("results") << StackMenuState::menuNotExtendeWithRpSearchResult << 1032
                                 << QStringList{u"mapMenu"_s, u"searchPanel"_s, u"rpSearchResult"_s};
        QTest::newRow("flight memo") << StackMenuState::menuNotExtendedWithFlightMemo << 476
                                     << QStringList{u"mapMenu"_s, u"FlightMemoHome"_s};
    }

    // The flight memo panel's slot widens the panel beside the rail and narrows it again.
    void flightMemoSlotPlacesThePanel()
    {
        openBar();
        reach(StackMenuState::menuNotExtendedWithFlightMemo);
        settle();
        _rig->container().set(
            hv::visibleWidgetProvider,
            hv::FlightMemoSubPage{.kind = hv::FlightMemoSubPage::Kind::destinationResults, .memo = {}});
        settle();
        // The rail, the flight memo home and the slot's column add up to 1028. The slot is as wide
        // as the results column of the search layout, 1032 - 480 = 552.
        QCOMPARE(_bar->panel()->width(), 80 + 396 + 552);
        // A default-constructed sub page stands for an empty slot, so the width falls back to 80 +
        // 396 = 476.
        _rig->container().set(hv::visibleWidgetProvider, hv::FlightMemoSubPage{});
        settle();
        QCOMPARE(_bar->panel()->width(), 476);
    }

    void eachStateHasItsLayoutAndWidth()
    {
        QFETCH(StackMenuState, target);
        QFETCH(int, width);
        QFETCH(QStringList, columns);
        openBar();
        reach(target);
        settle();
        QWidget *panel = _bar->panel();
        QVERIFY(panel);
        // With the window 1080 high and a margin of 24 above and below, the panel is 1032 high in
        // every state; only its width follows the state.
        QCOMPARE(panel->geometry(), QRect(kPanelMargin, kPanelMargin, width, 1080 - 2 * kPanelMargin));
        QStringList shown;
        // Only direct children are columns; a recursive search would also list the widgets inside
        // them. The names are compared in child order, so a column added in another order fails
        // the row as well.
        for (QWidget *column : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (column->isVisibleTo(panel)) {
                shown << column->objectName();
            }
        }
        QCOMPARE(shown, columns);
        // One panel over the map, which fills the bar beneath it.
        QCOMPARE(_bar->findChildren<hv::SidePanelFrame *>().size(), 1);
        QCOMPARE(_bar->mapLayer()->geometry(), _bar->rect());
    }

    // Between the two search layouts the rail and the search panel stay; everything else builds anew.
    void onlyTheResultsColumnComesAndGoesBetweenTheSearchLayouts()
    {
        openBar();
        menu().tapSearch();
        // The guarded pointer serves both halves of the test: the same address means the panel was
        // kept, and null means it was destroyed.
        QPointer<QWidget> searchPanel = inPanel<hv::StackMenuSearchPanel>();
        QVERIFY(searchPanel);
        menu().showResults();
        // Compares the instance and not just the presence, as a rebuilt search panel would lose
        // what was typed in it. There is no settle before it, so the layout has to change within
        // showResults itself.
        QCOMPARE(inPanel<hv::StackMenuSearchPanel>(), searchPanel.data());
        QVERIFY(inPanel<hv::RpSearchResult>());
        menu().closeResults();
        QCOMPARE(inPanel<hv::StackMenuSearchPanel>(), searchPanel.data());
        QVERIFY(!inPanel<hv::RpSearchResult>());

        menu().tapFlightMemo();
        // The old panel may be waiting for its deferred deletion, so the pointer can be relied on
        // to be null only after this.
        settle();
        QVERIFY(!searchPanel);
    }

    void noPanelWhileACautionIsPlaced_data()
    {
        QTest::addColumn<StackMenuState>("placedIn");
        QTest::newRow("bare rail") << StackMenuState::menuNotExtended;
        QTest::newRow("results") << StackMenuState::menuNotExtendeWithRpSearchResult;
        QTest::newRow("flight memo") << StackMenuState::menuNotExtendedWithFlightMemo;
    }

    void noPanelWhileACautionIsPlaced()
    {
        QFETCH(StackMenuState, placedIn);
        openBar();
        reach(placedIn);
        // Taken before the panel goes, to compare with the one that comes back.
        const int width = _bar->panel()->width();
        _bar->setSelectingCautionPoint(true);
        settle();
        QVERIFY(!_bar->panel());
        // Searches the whole bar, hidden widgets included, so a panel that was merely hidden would
        // fail here. The map layer has to stay visible meanwhile.
        QVERIFY(_bar->findChildren<hv::SidePanelFrame *>().isEmpty());
        QVERIFY(_bar->findChildren<hv::MapMenu *>().isEmpty());
        QVERIFY(_bar->mapLayer()->isVisible());

        // The menu state is untouched while the panel is away, so lifting the flag brings back the
        // same layout and width at once, without a settle.
        _bar->setSelectingCautionPoint(false);
        QCOMPARE(state(), placedIn);
        QVERIFY(_bar->panel());
        QCOMPARE(_bar->panel()->width(), width);
    }

    // The pin of the flight memo panel shows only while that panel is open.
    void theFlightMemoPinGoesWithItsPanel_data()
    {
        QTest::addColumn<StackMenuState>("next");
        QTest::newRow("bare rail") << StackMenuState::menuNotExtended;
        QTest::newRow("search") << StackMenuState::menuNotExtendedWithSearch;
        QTest::newRow("extended") << StackMenuState::menuExtended;
    }

    void theFlightMemoPinGoesWithItsPanel()
    {
        QFETCH(StackMenuState, next);
        openBar();
        // The pin listens while it shows.
        hv::ProviderSubscription latitude =
            _rig->container().listen(hv::flightMemoLatitudeProvider, [](const auto &, const auto &) {});
        // Both subscriptions last to the end of the test. Without a listener the providers could
        // be disposed in settle, and an empty value read later would not show that the bar had
        // cleared it.
        hv::ProviderSubscription longitude =
            _rig->container().listen(hv::flightMemoLongitudeProvider, [](const auto &, const auto &) {});
        menu().tapFlightMemo();
        _rig->container().set(hv::flightMemoLatitudeProvider, std::optional<double>(35.5));
        _rig->container().set(hv::flightMemoLongitudeProvider, std::optional<double>(139.5));
        settle();
        // Makes sure the pin has survived the settle while its panel is open, so that the clearing
        // below can be put down to leaving the panel.
        QCOMPARE(_rig->container().read(hv::flightMemoLatitudeProvider), std::optional<double>(35.5));

        // Brings the menu back to the bare rail, which reach takes as its starting point. For the
        // "bare rail" row this is the whole change, because reach then does nothing.
        menu().syncStarted();
        reach(next);
        // The pin is not cleared within the state change but in a later turn of the event loop.
        // The value is therefore still 35.5 here and gone after processEvents.
        QCOMPARE(_rig->container().read(hv::flightMemoLatitudeProvider), std::optional<double>(35.5));
        QCoreApplication::processEvents();
        QCOMPARE(_rig->container().read(hv::flightMemoLatitudeProvider), std::optional<double>());
        QCOMPARE(_rig->container().read(hv::flightMemoLongitudeProvider), std::optional<double>());
    }

    void theOpenTabChosenInTheResultsClosesThemAndStays()
    {
        openBar();
        menu().tapSearch();
        tapTab(int(SegmentMenuState::address));
        menu().showResults();
        QVERIFY(inPanel<hv::RpSearchResult>());

        // The tab is already the current one, so its index does not change. The click itself has
        // to close the results, and a handler that listened only for index changes would miss it.
        tapTab(int(SegmentMenuState::address));
        QCOMPARE(state(), StackMenuState::menuNotExtendedWithSearch);
        QVERIFY(!inPanel<hv::RpSearchResult>());
        QCOMPARE(openTab(), u"住所検索"_s);
        QCOMPARE(_bar->panel()->width(), 480);
        QVERIFY(inPanel<QWidget>(u"SearchAddressView"_s));
    }

    // The tab is remembered only while the panel shows: a pin asking for its bubble flag does not keep it.
    void aClosedSearchPanelForgetsItsTab_data()
    {
        QTest::addColumn<bool>("pins");
        QTest::newRow("without the pins") << false;
        QTest::newRow("with the pins") << true;
    }

    void aClosedSearchPanelForgetsItsTab()
    {
        QFETCH(bool, pins);
        openBar();
        // Declared outside the if so that the subscriptions last to the end of the test and not
        // just to the end of that block. In the row without pins they stay empty.
        hv::ProviderSubscription addressPin;
        hv::ProviderSubscription coordinatePin;
        if (pins) {
            addressPin = _rig->container().listen(hv::mapShouldHideAddressNameBubble, [](bool, bool) {});
            coordinatePin = _rig->container().listen(hv::mapShouldShowCoordinateBubble, [](bool, bool) {});
        }
        QVERIFY(_rig->click(u"searchMenu"_s));
        QCOMPARE(openTab(), u"RP検索"_s);
        QVERIFY(inPanel<hv::RpSearchCondition>());
        tapTab(int(SegmentMenuState::address));
        QCOMPARE(openTab(), u"住所検索"_s);

        // A second click on the same rail entry closes the search and leaves the bare rail.
        QVERIFY(_rig->click(u"searchMenu"_s));
        QCOMPARE(state(), StackMenuState::menuNotExtended);
        // Gives the closed panel and the providers it used the time to go. Reopening before that
        // could still find the address tab remembered.
        settle();
        QVERIFY(_rig->click(u"searchMenu"_s));
        QCOMPARE(openTab(), u"RP検索"_s);
    }

    // The side panels' labels: white plain text on one cut line.
    void whiteTitles_data()
    {
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<bool>("isBold");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("defaults") << true << false << 17 << int(QFont::Medium);
        QTest::newRow("bold") << false << true << 20 << int(QFont::Bold);
        QTest::newRow("light") << false << false << 20 << int(QFont::Light);
    }

    void whiteTitles()
    {
        QFETCH(bool, defaults);
        QFETCH(bool, isBold);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // The tags are part of the text on purpose: a label that took it for rich text would
        // swallow them, whereas a plain one shows them literally.
        const QString text = u"<b>第一ヘリポート</b> 東京都千代田区丸の内一丁目"_s;
        // The label is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<hv::ElidedLabel> title(defaults ? hv::stackMenuWhiteTitle(text)
                                                        : hv::stackMenuWhiteTitle(text, 20, QFont::Light, isBold));
        QCOMPARE(title->text(), text);
        QCOMPARE(title->font().pixelSize(), pixelSize);
        QCOMPARE(int(title->font().weight()), weight);
        QCOMPARE(title->palette().color(QPalette::WindowText), hv::AppStyle::kWhite);
        // 120 pixels are too narrow for the whole text at either font size, so the line has to be
        // cut. The height comes from the label itself, which must ask for one line and not wrap.
        title->resize(120, title->heightForWidth(120));
        const QStringList lines = title->visibleLines();
        QCOMPARE(lines.size(), 1);
        // The literal tag at the start proves plain text, and the ellipsis at the end proves that
        // the line was cut.
        QVERIFY(lines.constFirst().startsWith(u"<b>"_s));
        QVERIFY(lines.constFirst().endsWith(u"…"_s));
    }

private:
    // Each search tab and the flight memo's panel, as the rail opens them.
    static void searchTabs()
    {
        // The tab matters only for the search layout. In the results and flight memo rows
        // openPanel ignores it, and rp merely fills the column. The function is no slot, as QTest
        // would otherwise run it as a test of its own.
        QTest::addColumn<StackMenuState>("target");
        QTest::addColumn<SegmentMenuState>("tab");
        QTest::newRow("RP search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::rp;
        QTest::newRow("RP search results") << StackMenuState::menuNotExtendeWithRpSearchResult << SegmentMenuState::rp;
        QTest::newRow("address search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::address;
        QTest::newRow("coordinate search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::coordinate;
        QTest::newRow("flight memo") << StackMenuState::menuNotExtendedWithFlightMemo << SegmentMenuState::rp;
    }
    // The RP tab is the one a freshly opened search shows, so only the others are tapped. The
    // first settle lets the panel finish its layout before the tap asks for a segment's position;
    // the second does the same for the tab's content.
    void openPanel(StackMenuState target, SegmentMenuState tab)
    {
        openBar();
        reach(target);
        settle();
        if (target == StackMenuState::menuNotExtendedWithSearch && tab != SegmentMenuState::rp) {
            tapTab(int(tab));
            settle();
        }
    }

private slots:
    // Esc, twice, with the focus in a dropdown or a text box of the open panel, leaves the map page, the panel and
    // what was typed as they were.
    void escapeKeepsTheMapPage_data() { searchTabs(); }
    void escapeKeepsTheMapPage()
    {
        QFETCH(StackMenuState, target);
        QFETCH(SegmentMenuState, tab);
        openPanel(target, tab);
        // Keyboard focus takes effect only in an active window, so without this the setFocus calls
        // below could leave the keys going elsewhere and the test would prove nothing.
        QVERIFY(_rig->window().isActive());
        QList<QWidget *> inputs;
        if (auto *dropdown = inPanel<QComboBox>()) {
            inputs << dropdown;
        }
        if (auto *text = inPanel<QLineEdit>()) {
            // Text that is left in the box for the whole loop and read again at the end, to show
            // that no Esc has emptied it.
            text->setText(u"12"_s);
            inputs << text;
        }
        // Each search layout must offer at least one input. Otherwise the loop would run for the
        // page alone and pass without having tried a dropdown or a text box. The flight memo panel
        // may have none.
        if (target != StackMenuState::menuNotExtendedWithFlightMemo) {
            QVERIFY(!inputs.isEmpty());
        }
        inputs << nullptr; // the focus on the page itself
        for (QWidget *input : std::as_const(inputs)) {
            if (input) {
                input->setFocus();
            } else {
                _rig->navigator().setFocus();
            }
            _rig->window().press(Qt::Key_Escape);
            _rig->window().press(Qt::Key_Escape);
            settle();
            // One route left means that neither Esc has popped the map page and that nothing was
            // opened on top of it.
            QCOMPARE(_rig->navigator().stack().routes().size(), 1);
            // The guarded pointer is tested first, since a closed page may have taken the bar with
            // it.
            QVERIFY(_bar && _bar->isVisible());
            QCOMPARE(state(), target);
        }
        if (auto *text = inPanel<QLineEdit>()) {
            QCOMPARE(text->text(), u"12"_s);
        }
    }

    // At the smallest window the program allows and at the one it opens at, no label, box or button of an open
    // panel overlaps another or is cut.
    void thePanelFitsEveryWindow_data()
    {
        QTest::addColumn<StackMenuState>("target");
        QTest::addColumn<SegmentMenuState>("tab");
        QTest::addColumn<QSize>("size");
        for (const QSize size : hv::test::kWindowSizes) {
            // Builds one row per panel and window size and puts the size after a comma. The test
            // cuts the tag at its first comma, so the panel names themselves must not contain one.
            const auto row = [size](const char *name) -> QTestData & {
                return QTest::addRow("%s, %dx%d", name, size.width(), size.height());
            };
            row("extended menu") << StackMenuState::menuExtended << SegmentMenuState::rp << size;
            row("RP search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::rp << size;
            row("RP search results") << StackMenuState::menuNotExtendeWithRpSearchResult << SegmentMenuState::rp
                                     << size;
            row("address search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::address << size;
            row("coordinate search") << StackMenuState::menuNotExtendedWithSearch << SegmentMenuState::coordinate
                                     << size;
            row("flight memo") << StackMenuState::menuNotExtendedWithFlightMemo << SegmentMenuState::rp << size;
        }
    }
    void thePanelFitsEveryWindow()
    {
        QFETCH(StackMenuState, target);
        QFETCH(SegmentMenuState, tab);
        QFETCH(QSize, size);
        openPanel(target, tab);
        // The name is built from the tag without its size: "RP search" followed by a comma and any
        // size gives side_panel_RP_search. The rows of one panel therefore share a name and differ
        // only in the size passed.
        hv::test::layOutAt(_bar, size,
                           u"side_panel_"_s +
                               QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0).replace(u' ', u'_'));
        settle();
        QVERIFY(_bar->panel());
        HV_VERIFY_LAYOUT(_bar->panel());
        // Free of overlaps inside is not enough: a panel larger than the bar would reach past the
        // window's edge, so its whole rectangle has to lie within the bar.
        QVERIFY(_bar->rect().contains(_bar->panel()->geometry()));
    }

    // The map page hands the bar its map area and callbacks, and takes the panel away while a caution is
    // being placed.
    // The panel is rebuilt under the rail entry that was clicked: the focus goes with it, not on to the next
    // button (the map page's float menu) as if Tab were pressed.
    void aClickedRailEntryPassesNoFocusOn()
    {
        openBar();
        // Gives the focus somewhere to go outside the panel. Without another focusable widget a
        // focus passed on by mistake might find no target and go unnoticed. The map widget owns
        // the button.
        auto *next = new QPushButton(_bar->findChild<QWidget *>(u"plainMap"_s));
        next->show();
        QWidget *window = _bar->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The same entry opens the flight memo in the first round and closes it in the second, so
        // the rebuild is checked in both directions.
        for (const StackMenuState target :
             {StackMenuState::menuNotExtendedWithFlightMemo, StackMenuState::menuNotExtended}) {
            // Looked up anew in each round, because the rebuild replaces the entry of the round
            // before.
            auto *entry = inPanel<QWidget>(u"flightMemoMenu"_s);
            QVERIFY(entry);
            entry->setFocus(Qt::MouseFocusReason);
            QVERIFY(entry->hasFocus());
            // Made after the entry has its focus, so only moves during the rebuild count. Qt
            // passes the focus of a widget being hidden to the next one in the tab order with the
            // Tab reason, which is what the spy looks for.
            TabFocusSpy spy;
            qApp->installEventFilter(&spy);
            menu().tapFlightMemo();
            settle();
            // Removed before the comparisons, since a failing QCOMPARE returns from the test at
            // once.
            qApp->removeEventFilter(&spy);
            QCOMPARE(state(), target);
            QCOMPARE(spy.moves, 0);
        }
    }

    void theMapPagesCallbacks()
    {
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        // Held to the end of the test so that the provider has a listener between the reads and
        // its value is not disposed of along the way.
        hv::ProviderSubscription searched =
            _rig->container().listen(hv::searchedRendezvousPointIdProvider, [](const auto &, const auto &) {});
        auto *page = new hv::MapPage(_rig->container());
        _rig->navigator().open(page, hv::RouteOptions::page());
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *bar = page->findChild<StackMenuBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->geometry(), page->rect());
        auto *map = page->findChild<hv::MapLayerWidget *>();
        // The page's map has to sit in the bar's own map layer and fill the page, so that the
        // panel lies over the map and does not push it aside.
        QCOMPARE(map->parentWidget(), bar->mapLayer());
        QCOMPARE(map->geometry(), page->rect());

        menu().tapSearch();
        menu().showResults();
        auto *results = bar->panel()->findChild<hv::RpSearchResult *>();
        // Calls the callback directly, as a tapped result would, with latitude, longitude and id.
        // The page has to store the id 42 and move the map to 35.25, 139.75 at zoom level 13.
        results->onTapRendezvousPointResult()(35.25, 139.75, 42);
        QCOMPARE(_rig->container().read(hv::searchedRendezvousPointIdProvider), std::optional<qint64>(42));
        QCOMPARE(map->viewport()->zoomLevel(), 13);
        QCOMPARE(map->viewport()->centerLat(), 35.25);
        QCOMPARE(map->viewport()->centerLon(), 139.75);

        // The reset button forgets the searched id.
        bar->panel()->findChild<hv::RpSearchCondition *>()->onTapResetButton()();
        QCOMPARE(_rig->container().read(hv::searchedRendezvousPointIdProvider), std::optional<qint64>());

        // The extended menu's sync forgets the searched point too.
        results->onTapRendezvousPointResult()(35.25, 139.75, 43);
        // Opening the extended menu replaces the results column, so the results pointer must not
        // be used from here on.
        menu().openExtended();
        QVERIFY(_rig->click(u"syncDataEntry"_s));
        QCOMPARE(_rig->container().read(hv::searchedRendezvousPointIdProvider), std::optional<qint64>());
        _rig->navigator().pop(); // the update dialog
        // Builds the results layout again, so that the caution steps below start from a state
        // other than the bare rail and the last check can tell whether it was kept.
        menu().closeExtended();
        menu().tapSearch();
        menu().showResults();

        // The page derives the bar's flag from this provider: "selecting" takes the panel away and
        // "adding" brings it back, both at once and without a settle, while the menu state stays
        // at the results.
        _rig->container().set(hv::selectCautionMarkerStateProvider, u"selecting"_s);
        QVERIFY(!bar->panel());
        _rig->container().set(hv::selectCautionMarkerStateProvider, u"adding"_s);
        QVERIFY(bar->panel());
        QCOMPARE(state(), StackMenuState::menuNotExtendeWithRpSearchResult);
    }
};

QTEST_MAIN(TestStackMenuBar)
#include "tst_stack_menu_bar.moc"
