// The logout entry of the extended menu and of the management frame, and the frame's answer to a session
// that ends under it.
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QTest>

#include "dev_server.h"
#include "menu_test_rig.h"
#include "support/printable.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/menu/logout_dialog.h"
#include "ui/common/menu/main_menu_item.h"
#include "ui/common/menu/menu_screens.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/home/home_pages.h"
#include "ui/home/kivo_nure_home.h"

using namespace Qt::StringLiterals;
using hv::MenuTitle;
using hv::ProviderContainer;
using hv::UserRole;
using hv::test::awaitTask;
using hv::test::MenuCalls;
using hv::test::MenuRig;

namespace {

// Of the four answers, confirm ends the session and cancel closes the dialog with the session
// kept. The other two, the Escape key and a click outside, must leave the dialog standing, since
// it is recorded as a fixed one.
enum class Answer { cancel, escape, barrier, confirm };
enum class From { extendedMenu, managementFrame };

} // namespace

// Both enums travel as columns of the data table, which holds its values by meta type. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(From)

class TestLogout final : public QObject
{
    Q_OBJECT

private:
    // The rig writes into this record while the tests read it, so it is declared first and
    // outlives the rig.
    MenuCalls _calls;
    std::optional<hv::test::AppFixture> _app;
    // Set by the 401 test alone; in the other rows cleanup() resets an empty pointer.
    std::unique_ptr<hv::dev::DevServer> _server;
    std::optional<MenuRig> _rig;
    // Counts the login pages built. A second one would mean that the end of the session was
    // answered twice.
    int _loginPages = 0;

    // This and top() reach into the rig, so start() has to run before either is called.
    hv::Navigator &navigator() { return _rig->navigator(); }
    QWidget *top() { return _rig->window().top(); }

    // A home on the map, as after a sign-in; with realUser the user's details come from the server.
    void start(bool realUser)
    {
        // Both preferences are stored before the rig and its container exist; openHome() then
        // expects the map, not another page.
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kDbVersion, u"1.0.2"_s));
        awaitTask(hv::SharedPreference::setBool(hv::PreferenceKey::kDidSetupLocalDb, true));
        // The home asks this builder for its login page. The plain widget is known by its object
        // name, and the counter is reached through this, so the test object must outlive the
        // container.
        std::vector overrides{hv::loginPageProvider.overrideWithValue(hv::HomePageBuilder([this](ProviderContainer &) {
            ++_loginPages;
            auto *page = new QWidget;
            page->setObjectName(u"loginPage"_s);
            return page;
        }))};
        if (!realUser) {
            overrides.push_back(hv::loginUserNotifierProvider.overrideWith([](hv::Ref ref) {
                return std::shared_ptr<hv::LoginUserNotifier>(
                    std::make_shared<hv::test::QuietLoginUserNotifier>(std::move(ref)));
            }));
            // No server runs here: the base list of the management screen answers empty.
            overrides.push_back(hv::locationNotifierProvider.overrideWith([](hv::Ref) {
                return std::make_unique<hv::LocationNotifier>(
                    []() -> QCoro::Task<hv::Result<QList<std::shared_ptr<hv::Location>>>> {
                        // A success with an empty list, not a failure, so the screen gets its
                        // answer without a request. The coroutine's lambda captures nothing and so
                        // depends on no object that might be gone when it resumes.
                        co_return hv::Success<QList<std::shared_ptr<hv::Location>>>{};
                    });
            }));
        }
        // The overrides are handed over when the rig is built, so whatever the row needs must be
        // in the vector by now.
        _rig.emplace(_calls, std::move(overrides));
        _rig->setOnline(true);
    }

    void openHome()
    {
        auto *home = new hv::KivoNureHome(_rig->container());
        navigator().open(home, hv::RouteOptions::page());
        QVERIFY(QTest::qWaitForWindowExposed(home));
        QCOMPARE(home->page()->objectName(), u"mapPage"_s);
    }

    void hop(const QString &entry, const QString &page)
    {
        // Keeps the last visible item with the wanted text. A hidden item of the same name is
        // passed over, and the pointer stays null when nothing matches, which the check after the
        // loop reports.
        hv::MainMenuItem *item = nullptr;
        for (hv::MainMenuItem *candidate : top()->findChildren<hv::MainMenuItem *>()) {
            item = candidate->text() == entry && candidate->isVisible() ? candidate : item;
        }
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        // The new screen arrives through the event loop, hence the waiting compare. One route
        // afterwards shows that it replaced the old screen instead of lying over it, and the wait
        // for exposure readies it for the next click.
        QTRY_COMPARE(top()->objectName(), page);
        QCOMPARE(navigator().stack().routes().size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(top()));
    }

    // Polled while routes are still changing, so it must bear the states in between: a top widget
    // that is no home gives a null cast, and the && chain stops before a null home or page is
    // used.
    bool homeOnTheLoginPage()
    {
        const auto *home = qobject_cast<hv::KivoNureHome *>(top());
        return navigator().stack().routes().size() == 1 && home && home->page() &&
               home->page()->objectName() == u"loginPage"_s;
    }

    // Picks the recorded calls that contain the word reset; an empty list means that the search
    // was left alone.
    QStringList resets() const { return _calls.calls.filter(u"reset"_s); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _calls = {};
        _loginPages = 0;
        // The rig is not built here but in start(), because the 401 test first has to start its
        // server and point this fixture at it.
        _app.emplace();
    }

    void cleanup()
    {
        // Reverse order of construction: the rig goes while the server and the fixture it was
        // built on still exist.
        _rig.reset();
        _server.reset();
        _app.reset();
    }

    void answeringTheQuestion_data()
    {
        QTest::addColumn<From>("from");
        QTest::addColumn<Answer>("answer");
        for (const auto &[from, fromName] :
             {std::pair{From::extendedMenu, "extended menu"}, std::pair{From::managementFrame, "management frame"}}) {
            // Two places times four answers make eight rows.
            QTest::addRow("%s, キャンセル", fromName) << from << Answer::cancel;
            QTest::addRow("%s, Esc", fromName) << from << Answer::escape;
            QTest::addRow("%s, beside the dialog", fromName) << from << Answer::barrier;
            QTest::addRow("%s, ログアウトする", fromName) << from << Answer::confirm;
        }
    }

    void answeringTheQuestion()
    {
        QFETCH(From, from);
        QFETCH(Answer, answer);
        start(false);
        _rig->signIn(UserRole::systemAdmin);
        openHome();
        // The menu is opened through its notifier, the frame by opening a management screen that
        // the system admin's menus offer. Both carry a button of the same object name, so one
        // click below serves either.
        if (from == From::extendedMenu) {
            _rig->container().notifier(hv::menuStateProvider).openExtended();
        } else {
            hv::openMenuScreen(_rig->container(), top(), MenuTitle::locationManagement);
            QTRY_COMPARE(top()->objectName(), u"locationPage"_s);
            QVERIFY(QTest::qWaitForWindowExposed(top()));
        }
        // Cancelling must lead back to this very widget, not to a new one of the same kind. The
        // record is cleared next, so that it holds nothing but the effects of the click.
        QWidget *below = top();
        _calls.clear();
        QVERIFY(_rig->click(u"logoutMenuButton"_s));
        auto *dialog = qobject_cast<hv::LogoutDialog *>(top());
        QVERIFY(dialog);
        QCOMPARE(_calls.calls, QStringList{u"dialog LogoutDialog (fixed)"_s});
        QCOMPARE(dialog->objectName(), u"InitialState"_s);
        QCOMPARE(dialog->size(), QSize(480, 240));
        auto *confirm = dialog->findChild<hv::GradientButton *>(u"logoutConfirm"_s);
        QCOMPARE(confirm->text(), u"ログアウトする"_s);
        QCOMPARE(confirm->size(), QSize(160, 56));
        QCOMPARE(dialog->findChild<hv::OutlinedButton *>()->text(), u"キャンセル"_s);

        switch (answer) {
        case Answer::cancel:
            QTest::mouseClick(dialog->findChild<hv::OutlinedButton *>(), Qt::LeftButton);
            QTRY_COMPARE(top(), below);
            break;
        case Answer::escape:
            _rig->window().press(Qt::Key_Escape);
            break;
        case Answer::barrier:
            _rig->window().click(QPoint(1900, 1060));
            break;
        case Answer::confirm:
            QTest::mouseClick(confirm, Qt::LeftButton);
            // Leaves one home on the login page as the only route. The return below skips the
            // shared checks after the switch, which state the opposite: token kept, no login page
            // built.
            QTRY_VERIFY(homeOnTheLoginPage());
            // The search is reset while the session is still there.
            QCOMPARE(resets(), QStringList{u"reset 1 signed in"_s});
            QVERIFY(!hv::TokenStorage::cachedToken());
            QCOMPARE(_loginPages, 1);
            return;
        }
        // Gives a dialog that wrongly reacted to Escape or to the outside click the chance to
        // close before the top widget is compared.
        QCoreApplication::processEvents();
        QCOMPARE(top(), answer == Answer::cancel ? below : static_cast<QWidget *>(dialog));
        QVERIFY(resets().isEmpty());
        QVERIFY(hv::TokenStorage::cachedToken());
        QVERIFY(_rig->container().read(hv::sessionStateProvider));
        QCOMPARE(_loginPages, 0);
    }

    // A 401 ends the session while a management screen shows; only the screen shown answers, after two hops
    // between screens, with one new home.
    void a401OnAManagementScreenGivesOneNewHome()
    {
        _server = std::make_unique<hv::dev::DevServer>();
        // Port 0 names no fixed port, so the origins are read back from the running server. That
        // has to happen before start(), which builds the container.
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 5}));
        hv::test::AppFixture::useServers(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        start(true);
        awaitTask(_rig->container()
                      .notifier(hv::sessionStateProvider)
                      .login({
                          .accessToken = QString::fromLatin1(_server->issueToken()),
                          .companyId = u"demo"_s,
                          .userId = u"demo-admin"_s,
                          .role = u"heli_system_admin"_s,
                      }));
        openHome();
        hv::openMenuScreen(_rig->container(), top(), MenuTitle::locationManagement);
        QTRY_COMPARE(top()->objectName(), u"locationPage"_s);
        QVERIFY(QTest::qWaitForWindowExposed(top()));
        // From the location screen over the group screen to the account screen: two screens have
        // been left behind by the time the 401 comes, and neither may answer it.
        hop(u"拠点グループ管理"_s, u"locationGroupPage"_s);
        hop(u"アカウント管理"_s, u"accountPage"_s);
        // The home's own load of the user's details is over.
        QTRY_VERIFY(!_server->requests().isEmpty() && _server->requests().constLast().status == 200);

        // One matching GET is answered with 401, later ones as usual. The rule is added after the
        // home's own load has finished, since that load could otherwise use up the single fault.
        hv::dev::FaultRule unauthorized;
        unauthorized.method = "GET";
        unauthorized.pathPrefix = "/heli/api/v1/account/account-attributes";
        unauthorized.status = 401;
        unauthorized.body = R"({"errors":[{"code":"Unauthorized"}]})";
        unauthorized.times = 1;
        _server->faults().add(unauthorized);
        // The shared pointer keeps the notifier alive through the awaited fetch, even if the
        // provider lets go of it when the session ends.
        const std::shared_ptr<hv::LoginUserNotifier> user = _rig->container().read(hv::loginUserNotifierProvider);
        awaitTask(user->fetchUserDetail());

        QTRY_VERIFY(homeOnTheLoginPage());
        QVERIFY(!hv::TokenStorage::cachedToken());
        // Plain event processing may leave deferred deletions pending, so they are sent
        // explicitly. Five turns give a late second answer time to show up as another route or as
        // a login page count of 2.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QVERIFY(homeOnTheLoginPage());
        QCOMPARE(_loginPages, 1);
        QCOMPARE(_rig->container().read(hv::loginUserProvider)->userId, QString());
    }
};

QTEST_MAIN(TestLogout)
#include "tst_logout.moc"
