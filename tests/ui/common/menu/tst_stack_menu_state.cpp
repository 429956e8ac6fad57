// The side panel's state machine, the bubble flags of the search pins and the menu entries by role: pure
// state, no widget.
#include <functional>
#include <optional>

#include <QTest>

#include "common/constant/menu_title.h"
#include "state/connectivity_state.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/printable.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/menus_provider.h"
#include "ui/common/provider/now_address_layer_provider.h"

using namespace Qt::StringLiterals;
using hv::AddressLayer;
using hv::MenuTitle;
using hv::ProviderContainer;
using hv::SegmentMenuState;
using hv::StackMenuBarNotifier;
using hv::StackMenuState;
using hv::UserRole;

using Event = std::function<void(StackMenuBarNotifier &)>;

// QTest::addColumn and QFETCH pass column values through Qt's metatype system, which is why the
// types used as columns below are declared here. The macro specialises a Qt template, so it has to
// stand at global scope, before the anonymous namespace opens.
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(StackMenuState)
Q_DECLARE_METATYPE(SegmentMenuState)
Q_DECLARE_METATYPE(AddressLayer)
Q_DECLARE_METATYPE(UserRole)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(QList<MenuTitle>)

namespace {

// Reaches each state from the bare rail by the events a user would take.
void reach(StackMenuBarNotifier &menu, StackMenuState state)
{
    // Precondition: the panel is at the bare rail. The search and memo buttons toggle, so calling
    // this with the search already open would close it instead. With no default branch, a compiler
    // that warns on switches can point here when a state is added.
    switch (state) {
    case StackMenuState::menuNotExtended:
        break;
    case StackMenuState::menuExtended:
        menu.openExtended();
        break;
    case StackMenuState::menuNotExtendedWithSearch:
        menu.tapSearch();
        break;
    case StackMenuState::menuNotExtendeWithRpSearchResult:
        // Results are reached through the open search, as from the form; showResults() straight
        // from the bare rail is a case of its own in transitions_data().
        menu.tapSearch();
        menu.showResults();
        break;
    case StackMenuState::menuNotExtendedWithFlightMemo:
        menu.tapFlightMemo();
        break;
    }
}

// Row labels take the state's name from the enum's entry, which is dereferenced at once, so a
// state passed in here needs an entry in that table.
QString nameOf(StackMenuState state)
{
    return hv::enumEntry(state)->name.toString();
}

} // namespace

// QTest runs init() and cleanup() around each data row, not just around each test function, so
// every row starts with a new container and the panel at its first state.
class TestStackMenuState final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<ProviderContainer> _container;
    // Keeps the panel state alive, as the bar does.
    hv::ProviderSubscription _stateListener;

    // Asks the container at each call instead of keeping a reference, because the state behind it
    // can be dropped and made again, as theStateStartsAgainAsTheBareRail() shows.
    StackMenuBarNotifier &menu() { return _container->notifier(hv::menuStateProvider); }

private slots:
    void init()
    {
        _app.emplace();
        _container = std::make_unique<ProviderContainer>(_clock);
        // The callback is empty on purpose: only the existence of a listener matters. Without one
        // the state could go between two steps of a test and the next read would show the bare
        // rail.
        _stateListener = _container->listen(hv::menuStateProvider, [](StackMenuState, StackMenuState) {});
    }

    void cleanup()
    {
        // Teardown runs in the reverse order of init(): the subscription is closed while the
        // container it came from still exists, then the container goes, then the fixture.
        _stateListener.close();
        _container.reset();
        _app.reset();
    }

    void transitions_data()
    {
        QTest::addColumn<Event>("event");
        QTest::addColumn<StackMenuState>("from");
        QTest::addColumn<StackMenuState>("to");
        using S = StackMenuState;
        // The lambdas are stored as Event, not auto, because QTest checks that a value streamed
        // into a row has exactly the type of its column.
        const Event openExtended = [](StackMenuBarNotifier &m) { m.openExtended(); };
        const Event closeExtended = [](StackMenuBarNotifier &m) { m.closeExtended(); };
        const Event tapSearch = [](StackMenuBarNotifier &m) { m.tapSearch(); };
        const Event tapFlightMemo = [](StackMenuBarNotifier &m) { m.tapFlightMemo(); };
        const Event syncStarted = [](StackMenuBarNotifier &m) { m.syncStarted(); };
        // Which tab is passed has no bearing on these rows, which look at the panel state alone;
        // aTabIsTheTabChosen() checks the tab itself.
        const Event selectTab = [](StackMenuBarNotifier &m) { m.selectTab(SegmentMenuState::coordinate); };
        const Event showResults = [](StackMenuBarNotifier &m) { m.showResults(); };
        const Event closeResults = [](StackMenuBarNotifier &m) { m.closeResults(); };
        // The states in which the menu is not extended. menuExtended is left out, so the loops
        // over this array say nothing about events sent to the extended menu.
        const S railStates[] = {S::menuNotExtended, S::menuNotExtendedWithSearch, S::menuNotExtendeWithRpSearchResult,
                                S::menuNotExtendedWithFlightMemo};
        // Adding the starting state keeps labels apart where one event has several rows, as
        // "search" does.
        const auto row = [](const char *event, S from) -> QTestData & {
            return QTest::addRow("%s from %s", event, qPrintable(nameOf(from)));
        };
        for (const S from : railStates) {
            row("menu button", from) << openExtended << from << S::menuExtended;
        }
        row("close", S::menuExtended) << closeExtended << S::menuExtended << S::menuNotExtended;
        // Search is a toggle: with the form or the results showing it goes back to the bare rail,
        // and from the bare rail or the flight memo it opens the form. From the results it closes
        // the panel at once, without stopping at the form.
        row("search", S::menuNotExtendedWithSearch) << tapSearch << S::menuNotExtendedWithSearch << S::menuNotExtended;
        row("search", S::menuNotExtendeWithRpSearchResult)
            << tapSearch << S::menuNotExtendeWithRpSearchResult << S::menuNotExtended;
        row("search", S::menuNotExtended) << tapSearch << S::menuNotExtended << S::menuNotExtendedWithSearch;
        row("search", S::menuNotExtendedWithFlightMemo)
            << tapSearch << S::menuNotExtendedWithFlightMemo << S::menuNotExtendedWithSearch;
        // The flight memo button toggles in the same way: it closes its own panel, and from the
        // bare rail, the form or the results it replaces what is there.
        row("flight memo", S::menuNotExtendedWithFlightMemo)
            << tapFlightMemo << S::menuNotExtendedWithFlightMemo << S::menuNotExtended;
        for (const S from : {S::menuNotExtended, S::menuNotExtendedWithSearch, S::menuNotExtendeWithRpSearchResult}) {
            row("flight memo", from) << tapFlightMemo << from << S::menuNotExtendedWithFlightMemo;
        }
        // A sync ends at the bare rail wherever it starts on the rail; from the bare rail itself
        // the state stays as it is.
        for (const S from : railStates) {
            row("sync", from) << syncStarted << from << S::menuNotExtended;
        }
        // Choosing a tab while results are showing leads back to the search form; with the form
        // already open the state does not change.
        for (const S from : {S::menuNotExtendedWithSearch, S::menuNotExtendeWithRpSearchResult}) {
            row("tab", from) << selectTab << from << S::menuNotExtendedWithSearch;
        }
        for (const S from : {S::menuNotExtended, S::menuNotExtendedWithSearch, S::menuNotExtendeWithRpSearchResult}) {
            row("form search", from) << showResults << from << S::menuNotExtendeWithRpSearchResult;
        }
        // The flight memo holds against showResults(): a search finishing there must not push the
        // memo aside, unlike in the three states of the loop above.
        row("form search", S::menuNotExtendedWithFlightMemo)
            << showResults << S::menuNotExtendedWithFlightMemo << S::menuNotExtendedWithFlightMemo;
        // Going back from the results stops at the form, whereas the search button in the same
        // state closes the panel.
        row("results back", S::menuNotExtendeWithRpSearchResult)
            << closeResults << S::menuNotExtendeWithRpSearchResult << S::menuNotExtendedWithSearch;
    }

    void transitions()
    {
        QFETCH(Event, event);
        QFETCH(StackMenuState, from);
        QFETCH(StackMenuState, to);
        // Confirms the starting point that reach() relies on.
        QCOMPARE(_container->read(hv::menuStateProvider), StackMenuState::menuNotExtended);
        reach(menu(), from);
        // Checked before the event is sent, so that a wrong route in reach() fails here and is not
        // mistaken for a wrong transition.
        QCOMPARE(_container->read(hv::menuStateProvider), from);
        event(menu());
        QCOMPARE(_container->read(hv::menuStateProvider), to);
    }

    // Once nothing listens the state goes; the next use starts as the bare rail again.
    void theStateStartsAgainAsTheBareRail()
    {
        // Moves the state off its first value; otherwise the last comparison would pass even if
        // nothing had been reset.
        menu().tapSearch();
        _stateListener.close();
        // Gives the event loop a turn, so a disposal that is posted rather than done inside
        // close() has also happened before the check.
        QCoreApplication::processEvents();
        QVERIFY(!_container->exists(hv::menuStateProvider));
        QCOMPARE(_container->read(hv::menuStateProvider), StackMenuState::menuNotExtended);
    }

    void aTabIsTheTabChosen()
    {
        // The tab is a separate state with its own lifetime, so it needs its own listener here;
        // _stateListener covers the panel state only.
        hv::ProviderSubscription tab = _container->listen(hv::_segmentStateProvider, [](auto, auto) {});
        QCOMPARE(_container->read(hv::_segmentStateProvider), SegmentMenuState::rp);
        menu().tapSearch();
        menu().selectTab(SegmentMenuState::address);
        QCOMPARE(_container->read(hv::_segmentStateProvider), SegmentMenuState::address);
    }

    void theRailMarksItsEntry_data()
    {
        QTest::addColumn<StackMenuState>("state");
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<std::optional<int>>("marked");
        using S = StackMenuState;
        for (const UserRole role : {UserRole::general, UserRole::cs, UserRole::dataAdmin, UserRole::emergency}) {
            // Marks count from 0. The search entry is 0 for each of these roles, while the flight
            // memo is 1 for general and cs and has no mark for dataAdmin and emergency.
            const bool flightMemo = role == UserRole::general || role == UserRole::cs;
            // Kept in a local because constData() points into it and the five addRow() calls below
            // read that pointer.
            const QByteArray name = hv::enumEntry(role)->name.toString().toLatin1();
            QTest::addRow("%s bare", name.constData()) << S::menuNotExtended << role << std::optional<int>();
            QTest::addRow("%s extended", name.constData()) << S::menuExtended << role << std::optional<int>();
            QTest::addRow("%s search", name.constData())
                << S::menuNotExtendedWithSearch << role << std::optional<int>(0);
            // Results belong to the search entry, so they give the same mark as the open form: cs
            // with results expects 0.
            QTest::addRow("%s results", name.constData())
                << S::menuNotExtendeWithRpSearchResult << role << std::optional<int>(0);
            QTest::addRow("%s flight memo", name.constData())
                << S::menuNotExtendedWithFlightMemo << role
                << (flightMemo ? std::optional<int>(1) : std::optional<int>());
        }
    }

    void theRailMarksItsEntry()
    {
        QFETCH(StackMenuState, state);
        QFETCH(UserRole, role);
        QFETCH(std::optional<int>, marked);
        QCOMPARE(hv::railSelectedIndex(state, role), marked);
    }

    void bubbleFlags_data()
    {
        // The address name shows only with the search form open, the address tab chosen and the
        // layer at town1 or blocks. The coordinate shows only with the form open on the coordinate
        // tab. The other rows each break one or more of these conditions, and the expected flags
        // are then hide true and show false.
        QTest::addColumn<StackMenuState>("state");
        QTest::addColumn<SegmentMenuState>("tab");
        QTest::addColumn<AddressLayer>("layer");
        QTest::addColumn<bool>("hideAddressName");
        QTest::addColumn<bool>("showCoordinate");
        using S = StackMenuState;
        using T = SegmentMenuState;
        using L = AddressLayer;
        QTest::newRow("search, address, town1")
            << S::menuNotExtendedWithSearch << T::address << L::town1 << false << false;
        QTest::newRow("search, address, blocks")
            << S::menuNotExtendedWithSearch << T::address << L::blocks << false << false;
        QTest::newRow("search, address, cities")
            << S::menuNotExtendedWithSearch << T::address << L::cities << true << false;
        // Same tab and layer as the first row, but with results showing the name is hidden: the
        // panel state alone decides it.
        QTest::newRow("results, address, town1")
            << S::menuNotExtendeWithRpSearchResult << T::address << L::town1 << true << false;
        QTest::newRow("search, coordinate")
            << S::menuNotExtendedWithSearch << T::coordinate << L::cities << true << true;
        QTest::newRow("results, coordinate")
            << S::menuNotExtendeWithRpSearchResult << T::coordinate << L::cities << true << false;
        QTest::newRow("search, rp, town1") << S::menuNotExtendedWithSearch << T::rp << L::town1 << true << false;
        QTest::newRow("flight memo, coordinate, town2")
            << S::menuNotExtendedWithFlightMemo << T::coordinate << L::town2 << true << false;
        // The tab stays at address after the panel closes, so the flag has to look at the panel
        // state too.
        QTest::newRow("bare rail, address, town1") << S::menuNotExtended << T::address << L::town1 << true << false;
    }

    void bubbleFlags()
    {
        QFETCH(StackMenuState, state);
        QFETCH(SegmentMenuState, tab);
        QFETCH(AddressLayer, layer);
        QFETCH(bool, hideAddressName);
        QFETCH(bool, showCoordinate);
        // The open search panel keeps its tab; the pins only ask.
        hv::ProviderSubscription panel = _container->listen(hv::_segmentStateProvider, [](auto, auto) {});
        // Both flags are listened to before layer, tab and state change, so the reads at the end
        // test values that were live throughout, not ones first worked out at the end.
        hv::ProviderSubscription hide = _container->listen(hv::mapShouldHideAddressNameBubble, [](bool, bool) {});
        hv::ProviderSubscription show = _container->listen(hv::mapShouldShowCoordinateBubble, [](bool, bool) {});
        _container->set(hv::nowAddressLayerProvider, layer);
        // Selecting a tab opens the search form, so the tapSearch() that follows closes it and
        // meets the precondition of reach().
        menu().selectTab(tab);
        menu().tapSearch(); // back to the bare rail, the tab kept
        reach(menu(), state);
        QCoreApplication::processEvents();
        // For a search state, reach() has opened the form again; this proves that reopening did
        // not put the tab back to rp, which would make the flag checks below meaningless.
        QCOMPARE(_container->read(hv::_segmentStateProvider), tab);
        QCOMPARE(_container->read(hv::mapShouldHideAddressNameBubble), hideAddressName);
        QCOMPARE(_container->read(hv::mapShouldShowCoordinateBubble), showCoordinate);
    }

    void menusByRoleAndConnection_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QList<MenuTitle>>("menus");
        using M = MenuTitle;
        // Lists are compared element by element, so the order of entries is part of what is
        // expected, with syncData last.
        const QList<M> admin{M::accountManagement, M::accountAttributeManagement, M::locationManagement,
                             M::locationGroupManagement};
        QTest::newRow("emergency online") << u"heli_emergency"_s << true << QList<M>();
        QTest::newRow("emergency offline") << u"heli_emergency"_s << false << QList<M>();
        QTest::newRow("system admin online") << u"heli_system_admin"_s << true << admin + QList{M::syncData};
        QTest::newRow("system admin offline") << u"heli_system_admin"_s << false << admin;
        QTest::newRow("data admin offline") << u"heli_data_admin"_s << false << QList{M::rendezvousPointManagement};
        QTest::newRow("cs offline") << u"heli_cs"_s << false << QList{M::rendezvousPointManagement};
        QTest::newRow("cs online") << u"heli_cs"_s << true << QList{M::rendezvousPointManagement, M::syncData};
        QTest::newRow("general online") << u"heli_general"_s << true << QList{M::syncData};
        QTest::newRow("general offline") << u"heli_general"_s << false << QList<M>();
        // A role the menus do not know is treated like general: syncData when online. Emergency
        // differs, with no entry even when online.
        QTest::newRow("unknown role online") << u"heli_pilot"_s << true << QList{M::syncData};
        QTest::newRow("no role offline") << QString() << false << QList<M>();
    }

    void menusByRoleAndConnection()
    {
        QFETCH(QString, role);
        QFETCH(bool, online);
        QFETCH(QList<MenuTitle>, menus);
        auto user = std::make_shared<hv::User>();
        user->role = role;
        _container->set(hv::loginUserProvider, user);
        // One value stands for each side here, ethernet for online and none for offline; mobile is
        // used in theDataSyncFollowsTheConnection().
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::ethernet : hv::ConnectivityResult::none);
        QCOMPARE(_container->read(hv::menusProvider), menus);
    }

    void theDataSyncFollowsTheConnection()
    {
        // The binder refers to the source and the container. Declared after the source, it is
        // destroyed before it.
        hv::test::FakeConnectivitySource source({hv::ConnectivityResult::none});
        const hv::ConnectivityBinder binder(source, *_container);
        auto user = std::make_shared<hv::User>();
        user->role = u"heli_cs"_s;
        _container->set(hv::loginUserProvider, user);
        // Declared before the subscription whose callback writes to it, so it outlives that
        // callback.
        QList<QList<MenuTitle>> seen;
        hv::ProviderSubscription menus = _container->listen(
            hv::menusProvider, [&seen](const QList<MenuTitle> &, const QList<MenuTitle> &next) { seen << next; });
        // Start-up has to settle here without a call to the listener, since seen is compared as a
        // whole later and an early call would add an entry.
        QCoreApplication::processEvents();
        QCOMPARE(_container->read(hv::menusProvider), QList{MenuTitle::rendezvousPointManagement});

        // No turn of the event loop follows, so each change must reach the menus within change()
        // itself. Going to mobile adds syncData and going back to none removes it, which gives
        // exactly two entries.
        source.change({hv::ConnectivityResult::mobile});
        source.change({hv::ConnectivityResult::none});
        const QList<MenuTitle> offline{MenuTitle::rendezvousPointManagement};
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(seen, (QList<QList<MenuTitle>>{offline + QList{MenuTitle::syncData}, offline}));
    }
};

// Provides the application object that processEvents() needs.
QTEST_MAIN(TestStackMenuState)
#include "tst_stack_menu_state.moc"
