#include <memory>

#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "common/util/shared_preference.h"
#include "common/util/token_storage.h"
#include "model/local_db/isar_provider.h"
#include "state/session_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "support/temporary_preferences.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/home/home_seams.h"
#include "ui/home/kivo_nure_home.h"

using namespace Qt::StringLiterals;
using hv::Auth;
using hv::KivoNureHome;
using hv::ProviderContainer;
using hv::test::awaitTask;
using hv::test::NavigatorWindow;

namespace {

QWidget *named(const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

Auth onlineSession()
{
    return {.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s, .role = u"heli_general"_s};
}

Auth offlineSession()
{
    return {.accessToken = u""_s, .companyId = u"C001"_s, .userId = u"e1"_s, .role = u"heli_emergency"_s};
}

} // namespace

class TestHomeRouter final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::test::TemporaryPreferences> _preferences;
    std::unique_ptr<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
    QStringList _calls;

    // Recorders for everything the home calls; the pages are plain named widgets.
    std::shared_ptr<const hv::HomeSeams> seams()
    {
        hv::HomeSeams s;
        s.fetchUserDetail = [this](ProviderContainer &) -> QCoro::Task<> {
            _calls << u"fetchUserDetail"_s;
            co_return;
        };
        s.clearSearchedAddress = [this](ProviderContainer &) { _calls << u"clearSearchedAddress"_s; };
        s.clearSearchedCoordinate = [this](ProviderContainer &) { _calls << u"clearSearchedCoordinate"_s; };
        s.resetRpSearchCondition = [this](ProviderContainer &, bool isLogout) {
            _calls << (hv::TokenStorage::cachedToken() ? u"reset signed in "_s : u"reset signed out "_s) +
                          QString::number(isLogout);
        };
        s.performMigrationIfNeeded = [](ProviderContainer &) -> QCoro::Task<> { co_return; };
        s.loginPage = [](ProviderContainer &) { return named(u"loginPage"_s); };
        s.mapPage = [](ProviderContainer &) { return named(u"mapPage"_s); };
        s.setupLocalDbPage = [](ProviderContainer &) { return named(u"setup"_s); };
        return std::make_shared<const hv::HomeSeams>(std::move(s));
    }

    void start(QDateTime now = {})
    {
        _clock.emplace(now);
        _container = std::make_unique<ProviderContainer>(
            *_clock, std::vector{hv::homeSeamsProvider.overrideWithValue(seams()),
                                 hv::isarProvider.overrideWithValue(std::shared_ptr<hv::LocalDb>())});
        _window.emplace();
        _window->navigator().open(new KivoNureHome(*_container), hv::RouteOptions::page());
    }

    // The page the home at the bottom of the stack shows.
    QString shownPage()
    {
        const auto &routes = _window->navigator().stack().routes();
        auto *home = qobject_cast<KivoNureHome *>(_window->navigator().widgetOf(routes.constFirst()));
        return home && home->page() ? home->page()->objectName() : QString();
    }

    void signInBeforeStart(const Auth &auth) { awaitTask(hv::SharedPreference::login(auth)); }

    void signIn(const Auth &auth) { awaitTask(_container->notifier(hv::sessionStateProvider).login(auth)); }
    void signOut() { awaitTask(_container->notifier(hv::sessionStateProvider).logout()); }

    // The top route's widget when it is not the home.
    QWidget *dialogOnTop()
    {
        const auto &routes = _window->navigator().stack().routes();
        return routes.size() > 1 ? _window->navigator().widgetOf(routes.constLast()) : nullptr;
    }

private slots:
    void init()
    {
        _calls.clear();
        _preferences.emplace();
        _preferences->open();
    }

    void cleanup()
    {
        _window.reset();
        _container.reset();
        _clock.reset();
        _preferences.reset();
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
        QCOMPARE(_calls, QStringList{u"fetchUserDetail"_s});
    }

    void offlineLoginExpiry_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("loggedInAt");
        QTest::addColumn<bool>("expired");
        const QDateTime justAfterMidnight(QDate(2024, 4, 2), QTime(0, 1));
        QTest::newRow("yesterday 23:59 at 00:01") << justAfterMidnight << u"2024-04-01T23:59:00.000"_s << true;
        QTest::newRow("same day a month earlier") << justAfterMidnight << u"2024-03-02T00:00:30.000"_s << true;
        QTest::newRow("same day a year earlier") << justAfterMidnight << u"2023-04-02T00:00:30.000"_s << true;
        QTest::newRow("unparsable") << justAfterMidnight << u"yesterday"_s << true;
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
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kOfflineEmLoginTime, loggedInAt));
        start(now);
        QCOMPARE(shownPage(), u"mapPage"_s);
        if (!expired) {
            _clock->advance(std::chrono::minutes(10));
            QCoreApplication::processEvents();
            QCOMPARE(shownPage(), u"mapPage"_s);
            QVERIFY(!_calls.join(u' ').contains(u"reset"_s));
            return;
        }
        // Reset first, then the logout, which routes to the login page.
        QTRY_COMPARE(shownPage(), u"loginPage"_s);
        QCOMPARE(_calls.mid(0, 2), (QStringList{u"fetchUserDetail"_s, u"reset signed in 1"_s}));
        QVERIFY(!hv::TokenStorage::cachedToken());
    }

    void signOutUnderOpenDialogsLeavesOnlyTheLoginPage()
    {
        signInBeforeStart(onlineSession());
        start();
        hv::Navigator &navigator = _window->navigator();
        navigator.open(named(u"dialog1"_s));
        navigator.open(named(u"dialog2"_s));
        awaitTask(_container->notifier(hv::sessionStateProvider).logout());
        QTRY_COMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(shownPage(), u"loginPage"_s);
    }

    void aCompletedSetupLeadsToTheMapPage()
    {
        start();
        _container->set(hv::shouldSetupLocalDbProvider, true);
        signIn(onlineSession());
        QTRY_VERIFY(dialogOnTop());
        QCOMPARE(dialogOnTop()->objectName(), u"setup"_s);
        QCOMPARE(shownPage(), u"loginPage"_s);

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
        QWidget *home = navigator.widgetOf(navigator.stack().routes().constFirst());
        _container->set(hv::shouldSetupLocalDbProvider, true);
        signIn(onlineSession());
        QTRY_VERIFY(dialogOnTop());

        navigator.close(dialogOnTop(), hv::DialogActionType::cancel);
        signOut();
        QCoreApplication::processEvents();
        QCOMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(navigator.widgetOf(navigator.stack().routes().constFirst()), home);
        QCOMPARE(shownPage(), u"loginPage"_s);
        QVERIFY(qobject_cast<KivoNureHome *>(home)->page()->isVisible());
    }

    // The empty user lies between two sessions, so the same user signing in again is a new sign-in.
    void theSameUserSigningInAgainReloadsTheDetails()
    {
        start();
        signIn(onlineSession());
        QTRY_COMPARE(shownPage(), u"mapPage"_s);
        signOut();
        QTRY_COMPARE(shownPage(), u"loginPage"_s);
        _calls.clear();

        signIn(onlineSession());
        QTRY_COMPARE(shownPage(), u"mapPage"_s);
        QVERIFY(_calls.contains(u"fetchUserDetail"_s));
    }
};

QTEST_MAIN(TestHomeRouter)
#include "tst_home_router.moc"
