/*
 * Runs the home widget in a real navigator window and checks which page it shows as sessions begin
 * and end. A test may store a session first, then calls start(), which builds the clock, the
 * container with its overrides and the window, in that order; later sign-ins and sign-outs go
 * through the session notifier so that the running home reacts. Pages are recognised by their
 * object names. The recorders standing in for the user's details and the side panel write into one
 * shared list, so the order of calls across both can be compared.
 */
#include <memory>

#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/map_tile_files.h"
#include "support/navigator_window.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/home/home_pages.h"
#include "ui/home/kivo_nure_home.h"

using namespace Qt::StringLiterals;
using hv::Auth;
using hv::KivoNureHome;
using hv::ProviderContainer;
using hv::test::awaitTask;
using hv::test::NavigatorWindow;

namespace {

Auth onlineSession()
{
    return {.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s, .role = u"heli_general"_s};
}

Auth offlineSession()
{
    return {.accessToken = u""_s, .companyId = u"C001"_s, .userId = u"e1"_s, .role = u"heli_emergency"_s};
}

// Records the two calls of the home; the real ones would go to the server.
class RecordingLoginUserNotifier final : public hv::LoginUserNotifier
{
public:
    // The list is held by reference and belongs to the test object, which outlives the container
    // and so this notifier.
    RecordingLoginUserNotifier(hv::Ref ref, QStringList &calls) : LoginUserNotifier(std::move(ref)), _calls(calls) {}

    QCoro::Task<> fetchUserDetail() override
    {
        _calls << u"fetchUserDetail"_s;
        co_return;
    }

private:
    QStringList &_calls;
};

// Records the resets, with whether a token was cached when they came.
class RecordingSearch final : public hv::SidePanelSearch
{
public:
    explicit RecordingSearch(QStringList &calls) : _calls(calls) {}

    void clearSearchedAddress() override { _calls << u"clearSearchedAddress"_s; }
    void clearSearchedCoordinate() override { _calls << u"clearSearchedCoordinate"_s; }
    void resetRpSearchCondition(bool isLogout) override
    {
        // The text joins two facts: "reset signed in 1" means a token was still cached and
        // isLogout was true, while "reset signed out 0" would mean neither.
        _calls << (hv::TokenStorage::cachedToken() ? u"reset signed in "_s : u"reset signed out "_s) +
                      QString::number(isLogout);
    }

private:
    QStringList &_calls;
};

// Gives a builder that makes a new parentless widget at each call; whoever calls it has to take
// the widget over. The name is captured by value because the builder is used long after this
// function has returned.
hv::HomePageBuilder named(QString name)
{
    return [name](ProviderContainer &) {
        auto *widget = new QWidget;
        widget->setObjectName(name);
        return widget;
    };
}

} // namespace

class TestHomeRouter final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
    QStringList _calls;

    // With realMapPage the program's map page is shown instead of a named widget.
    void start(QDateTime now = {}, bool realMapPage = false)
    {
        _clock.emplace(now);
        // The pages are plain named widgets; the user's details and the side panel are recorders.
        std::vector overrides{hv::loginUserNotifierProvider.overrideWith([this](hv::Ref ref) {
                                  // The cast to the base pointer gives the lambda the provider's
                                  // own return type instead of the recorder's.
                                  return std::shared_ptr<hv::LoginUserNotifier>(
                                      std::make_shared<RecordingLoginUserNotifier>(std::move(ref), _calls));
                              }),
                              hv::sidePanelSearchProvider.overrideWithValue(
                                  std::shared_ptr<hv::SidePanelSearch>(std::make_shared<RecordingSearch>(_calls))),
                              hv::loginPageProvider.overrideWithValue(named(u"loginPage"_s)),
                              hv::setupLocalDbPageProvider.overrideWithValue(named(u"setup"_s)),
                              hv::isarProvider.overrideWithValue(std::shared_ptr<hv::LocalDb>())};
        // Exactly one kind of map set-up is added: the named widget, or the data and tiles that
        // the real page needs.
        if (!realMapPage) {
            overrides.push_back(hv::mapPageProvider.overrideWithValue(named(u"mapPage"_s)));
        } else {
            // The map's markers read the stored points, cautions and groups.
            overrides.push_back(
                hv::rendezvousPointProvider.overrideWithValue(QList<std::shared_ptr<hv::RendezvousPoint>>()));
            overrides.push_back(hv::cautionsProvider.overrideWithValue(QList<std::shared_ptr<hv::Caution>>()));
            overrides.push_back(
                hv::locationGroupProvider.overrideWithValue(QList<std::shared_ptr<hv::LocationGroup>>()));
            // Its tiles come from the fixture's folder, never from the network.
            for (hv::ProviderOverride &tiles : hv::test::offlineTileCache(_app->directories())) {
                overrides.push_back(std::move(tiles));
            }
        }
        // The clock must already exist here, and it has to outlive the container.
        _container = std::make_unique<ProviderContainer>(*_clock, std::move(overrides));
        _window.emplace();
        _window->navigator().open(new KivoNureHome(*_container), hv::RouteOptions::page());
    }

    // The page the home at the bottom of the stack shows.
    QString shownPage()
    {
        // start() opens the home first, so it is the first route however many dialogs lie above
        // it. A home without a page gives an empty string, which makes a comparison fail instead
        // of crashing.
        const auto &routes = _window->navigator().stack().routes();
        auto *home = qobject_cast<KivoNureHome *>(_window->navigator().widgetOf(routes.constFirst()));
        return home && home->page() ? home->page()->objectName() : QString();
    }

    // Writes the session straight to the preferences, as no container exists yet; the home then
    // finds it when it is built. signIn() is for a home that is already running.
    void signInBeforeStart(const Auth &auth) { awaitTask(hv::SharedPreference::login(auth)); }

    void signIn(const Auth &auth) { awaitTask(_container->notifier(hv::sessionStateProvider).login(auth)); }
    void signOut() { awaitTask(_container->notifier(hv::sessionStateProvider).logout()); }

    // The top route's widget when it is not the home.
    QWidget *dialogOnTop()
    {
        // A single route is the home itself, so null means that no dialog is open. The tests poll
        // on this while waiting for the setup.
        const auto &routes = _window->navigator().stack().routes();
        return routes.size() > 1 ? _window->navigator().widgetOf(routes.constLast()) : nullptr;
    }

private slots:
    void init()
    {
        // Qt Test uses one object for all tests and rows, so calls recorded by the previous one
        // would still be in the list.
        _calls.clear();
        _app.emplace();
        // The store is a stand-in without collections: its stored form counts as current, so the check the
        // home runs at every build has nothing to rewrite.
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kDbVersion, u"1.0.2"_s));
    }

    void cleanup()
    {
        // The window goes first because its home refers to the container, then the container
        // before its clock. The fixture was made first and goes last.
        _window.reset();
        _container.reset();
        _clock.reset();
        _app.reset();
    }

    void withoutTokenTheSearchesAreClearedAndTheLoginPageShown()
    {
        start();
        QCOMPARE(shownPage(), u"loginPage"_s);
        QCOMPARE(_calls, (QStringList{u"clearSearchedAddress"_s, u"clearSearchedCoordinate"_s}));
    }

    void withTokenTheMapIsShownAndTheDetailsLoaded()
    {
        signInBeforeStart(onlineSession());
        start();
        QCOMPARE(shownPage(), u"mapPage"_s);
        // The whole list is compared, so this also proves that the searches were not cleared.
        QCOMPARE(_calls, QStringList{u"fetchUserDetail"_s});
    }

    void offlineLoginExpiry_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("loggedInAt");
        QTest::addColumn<bool>("expired");
        // The calendar date decides, not the time passed: 23:59 on 1 April is two minutes before
        // this moment and has expired, whereas 00:00:30 on 2 April has not.
        const QDateTime justAfterMidnight(QDate(2024, 4, 2), QTime(0, 1));
        QTest::newRow("yesterday 23:59 at 00:01") << justAfterMidnight << u"2024-04-01T23:59:00.000"_s << true;
        // This row and the next share the day number 2 with the clock, so comparing only the day,
        // or only day and month, would wrongly keep the session.
        QTest::newRow("same day a month earlier") << justAfterMidnight << u"2024-03-02T00:00:30.000"_s << true;
        QTest::newRow("same day a year earlier") << justAfterMidnight << u"2023-04-02T00:00:30.000"_s << true;
        QTest::newRow("unparsable") << justAfterMidnight << u"yesterday"_s << true;
        // Six fractional digits must be read as well; if they counted as unparsable, this row
        // would expire.
        QTest::newRow("same day") << justAfterMidnight << u"2024-04-02T00:00:30.123456"_s << false;
        // Left open past midnight: the home built before midnight keeps the session.
        QTest::newRow("built before midnight")
            << QDateTime(QDate(2024, 4, 1), QTime(23, 59, 30)) << u"2024-04-01T23:59:00.000"_s << false;
    }

    void offlineLoginExpiry()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, loggedInAt);
        QFETCH(bool, expired);
        signInBeforeStart(offlineSession());
        // Stored before start(), because the home looks at the login time when it is built.
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kOfflineEmLoginTime, loggedInAt));
        start(now);
        // Even an expired session shows the map at first; the logout follows once events are
        // processed.
        QCOMPARE(shownPage(), u"mapPage"_s);
        if (!expired) {
            // Ten minutes take the row built at 23:59:30 to 00:09:30 on the next day. Processing
            // events afterwards gives a logout that was wrongly scheduled the chance to show.
            _clock->advance(std::chrono::minutes(10));
            QCoreApplication::processEvents();
            QCOMPARE(shownPage(), u"mapPage"_s);
            // Joining the list lets one substring search find a reset with any suffix.
            QVERIFY(!_calls.join(u' ').contains(u"reset"_s));
            return;
        }
        // Reset first, then the logout, which routes to the login page.
        QTRY_COMPARE(shownPage(), u"loginPage"_s);
        // Only the first two calls are fixed, as the way to the login page may record more.
        // "signed in" in the second shows that the token was still there, so the reset came before
        // the logout.
        QCOMPARE(_calls.mid(0, 2), (QStringList{u"fetchUserDetail"_s, u"reset signed in 1"_s}));
        QVERIFY(!hv::TokenStorage::cachedToken());
    }

    void signOutUnderOpenDialogsLeavesOnlyTheLoginPage()
    {
        signInBeforeStart(onlineSession());
        start();
        hv::Navigator &navigator = _window->navigator();
        // Two dialogs rather than one, so that closing just the top route would not be enough.
        navigator.open(named(u"dialog1"_s)(*_container));
        navigator.open(named(u"dialog2"_s)(*_container));
        awaitTask(_container->notifier(hv::sessionStateProvider).logout());
        // Polled, because the routes may need the event loop to go away.
        QTRY_COMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(shownPage(), u"loginPage"_s);
    }

    void aCompletedSetupLeadsToTheMapPage()
    {
        start();
        // Set before the sign-in, as the home decides on the setup from the flag as it stands
        // then.
        _container->set(hv::shouldSetupLocalDbProvider, true);
        signIn(onlineSession());
        QTRY_VERIFY(dialogOnTop());
        QCOMPARE(dialogOnTop()->objectName(), u"setup"_s);
        // The setup lies over the login page as a dialog; the home's own page has not changed yet.
        QCOMPARE(shownPage(), u"loginPage"_s);

        // The flag is cleared before the dialog closes, so that the home no longer finds a setup
        // pending when it goes on.
        _container->set(hv::shouldSetupLocalDbProvider, false);
        _window->navigator().close(dialogOnTop(), hv::DialogActionType::complete);
        QTRY_COMPARE(shownPage(), u"mapPage"_s);
        QCOMPARE(_window->navigator().stack().routes().size(), 1);
    }

    // The setup's cancel asks for the setup again, closes its dialog and ends the session: the login screen it
    // covered is visible again, without a new home.
    void aCancelledSetupUncoversTheLoginPage()
    {
        start();
        hv::Navigator &navigator = _window->navigator();
        // Remembered so that the end of the test can tell this very home from a new one that shows
        // the same page.
        QWidget *home = navigator.widgetOf(navigator.stack().routes().constFirst());
        _container->set(hv::shouldSetupLocalDbProvider, true);
        signIn(onlineSession());
        QTRY_VERIFY(dialogOnTop());

        // The flag stays true here, unlike after a completed setup, and the dialog is closed
        // before the session ends.
        navigator.close(dialogOnTop(), hv::DialogActionType::cancel);
        signOut();
        QCoreApplication::processEvents();
        QCOMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(navigator.widgetOf(navigator.stack().routes().constFirst()), home);
        QCOMPARE(shownPage(), u"loginPage"_s);
        // A widget is visible only if its ancestors are too, so this fails for a login page that
        // exists but is hidden within the home.
        QVERIFY(qobject_cast<KivoNureHome *>(home)->page()->isVisible());
    }

    // The map page ends a session over a database that was never filled, once it has been shown.
    void theMapPageEndsASessionWithoutFilledDatabase_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::newRow("filled") << true;
        QTest::newRow("never filled") << false;
    }

    void theMapPageEndsASessionWithoutFilledDatabase()
    {
        QFETCH(bool, filled);
        signInBeforeStart(onlineSession());
        // Has to be stored before start(), since the real map page is built there.
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, filled));
        start({}, true);
        // The real page must carry the same object name as the named widget. It is shown in both
        // rows; only afterwards does the unfilled one lose its session.
        QCOMPARE(shownPage(), u"mapPage"_s);
        if (filled) {
            QCoreApplication::processEvents();
            QCOMPARE(shownPage(), u"mapPage"_s);
            QVERIFY(hv::TokenStorage::cachedToken());
            return;
        }
        QTRY_COMPARE(shownPage(), u"loginPage"_s);
        QVERIFY(!hv::TokenStorage::cachedToken());
    }

    // The empty user lies between two sessions, so the same user signing in again is a new sign-in.
    void theSameUserSigningInAgainReloadsTheDetails()
    {
        start();
        signIn(onlineSession());
        QTRY_COMPARE(shownPage(), u"mapPage"_s);
        signOut();
        QTRY_COMPARE(shownPage(), u"loginPage"_s);
        // Drops the first sign-in's calls; otherwise its fetchUserDetail would satisfy the check
        // at the end.
        _calls.clear();

        signIn(onlineSession());
        QTRY_COMPARE(shownPage(), u"mapPage"_s);
        QVERIFY(_calls.contains(u"fetchUserDetail"_s));
    }
};

QTEST_MAIN(TestHomeRouter)
#include "tst_home_router.moc"
