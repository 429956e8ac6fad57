// The whole program in this process against the development server: an online sign-in fills the local
// database with the offline-login users, and after a sign-out without a network one of them signs in
// through the form. The program starts as it does for users, only with a memory keychain, temporary folders
// and connectivity the test sets.
#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "common/constant/preference_key.h"
#include "dev_server.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_connectivity_source.h"
#include "ui/app_start.h"
#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/map_menu_network_status_item.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/root_page.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;
using hv::test::FakeConnectivitySource;

namespace {

// Sign-in, setup and the page changes end well within this; it only guards against a hang.
constexpr int kLimitMs = 30000;

struct Credentials {
    QString companyId;
    QString userId;
    QString password;
};

} // namespace

class TestOfflineSignIn final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<hv::dev::DevServer> _server;
    std::unique_ptr<QWidget> _window; // stands in for the runner's window
    FakeConnectivitySource *_connectivity = nullptr;

    hv::RootPage *root() const { return _window->findChild<hv::RootPage *>(); }

    // The shown page or dialog of that name; replaced routes may linger hidden until they are deleted.
    QWidget *shown(const QString &name) const
    {
        for (QWidget *widget : _window->findChildren<QWidget *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    void signInThroughTheForm(const Credentials &credentials)
    {
        QWidget *page = shown(u"loginPage"_s);
        QVERIFY(page);
        const std::pair<const char *, QString> inputs[] = {
            {"companyIdKey", credentials.companyId},
            {"userIdKey", credentials.userId},
            {"passwordKey", credentials.password},
        };
        for (const auto &[key, text] : inputs) {
            auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(key));
            QVERIFY(edit);
            edit->clear(); // the form offers the last company and user IDs
            // Typed one character at a time; keyClicks takes Latin-1 only.
            for (const QChar character : text) {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
            }
        }
        auto *button = page->findChild<QAbstractButton *>(u"loginButtonKey"_s);
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The setup dialog stays with its check until the user closes it; the map opens then.
    void closeTheFinishedSetup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"finishedCheckImage"_s), kLimitMs);
        auto *button = shown(u"SetupLocalDbPage"_s)->findChild<QAbstractButton *>(u"actionButton"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"閉じる"_s);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void signOut() { awaitTask(root()->container().notifier(hv::sessionStateProvider).logout()); }

private slots:
    void init()
    {
        // The start-up installs the services; the fixture resets them afterwards.
        _app.emplace(hv::test::AppFixture::Options{.install = false});
        _server = std::make_unique<hv::dev::DevServer>();
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 5}));
        _app->useServers(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _window = std::make_unique<QWidget>();
        hv::StartUpPlatform platform{_app->secureStore(), _app->directories(), [this] {
                                         auto source = std::make_unique<FakeConnectivitySource>();
                                         _connectivity = source.get();
                                         return source;
                                     }};
        awaitTask(hv::startApp(
            [this](QWidget *rootView) {
                auto *layout = new QVBoxLayout(_window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(rootView);
            },
            std::move(platform)));
        QVERIFY(root());
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
    }

    void cleanup()
    {
        _window.reset();
        _server.reset();
        _app.reset();
        _connectivity = nullptr;
    }

    void anEmergencyAccountCopiedByTheSetupSignsInWithoutNetwork()
    {
        const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
        signInThroughTheForm({demo.companyId, demo.userId, demo.password});
        // The first sign-in of the company fills the database behind the setup dialog, then the map opens.
        closeTheFinishedSetup();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapPage"_s) && !shown(u"SetupLocalDbPage"_s), kLimitMs);
        QVERIFY(hv::SharedPreference::getBool(hv::PreferenceKey::kDidSetupLocalDb));
        QVERIFY(std::any_of(
            _server->requests().cbegin(), _server->requests().cend(),
            [](const hv::dev::LoggedRequest &request) { return request.path.endsWith("/users/emergency"); }));
        QCOMPARE(hv::TokenStorage::cachedToken().value_or(QString()).isEmpty(), false);

        signOut();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        _connectivity->change({hv::ConnectivityResult::none});
        // The map asks the tile proxy for whatever tiles it lacks, network or not; the sign-in asks nothing.
        const auto signInRequests = [this] {
            return std::count_if(_server->requests().cbegin(), _server->requests().cend(),
                                 [](const hv::dev::LoggedRequest &request) {
                                     return !request.path.startsWith("/heli/proxy/api/v1/map/");
                                 });
        };
        const auto requestsBefore = signInRequests();

        signInThroughTheForm({u"demo"_s, u"em-user2"_s, u"緊急+&pass02"_s});
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapPage"_s), kLimitMs);
        QCOMPARE(hv::TokenStorage::cachedToken(), std::optional<QString>(QString()));
        QCOMPARE(hv::SharedPreference::getRole(), std::optional<QString>(u"heli_emergency"_s));
        QCOMPARE(hv::SharedPreference::getUserId(), u"em-user2"_s);
        QVERIFY(hv::SharedPreference::getString(hv::PreferenceKey::kOfflineEmLoginTime));
        QCOMPARE(signInRequests(), requestsBefore);

        // The emergency user's menus, offline whatever the network; kept as pictures to look at.
        _connectivity->change({hv::ConnectivityResult::wifi});
        _window->resize(1920, 1080);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"networkStatus"_s), kLimitMs);
        QCOMPARE(qobject_cast<hv::MapMenuNetworkStatusItem *>(shown(u"networkStatus"_s))->text(), u"Offline\n Mode"_s);
        QVERIFY(!shown(u"syncDataMenu"_s)->isEnabled());
        _window->grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/offline_emergency_rail.png"_s);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(shown(u"openExtendedMenu"_s)), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapExtendedMenu"_s), kLimitMs);
        const auto *extended = qobject_cast<hv::MapExtendedMenu *>(shown(u"mapExtendedMenu"_s));
        QCOMPARE(extended->entries().size(), 4);
        for (const hv::MenuEntryButton *entry : extended->entries()) {
            QVERIFY(entry->text().isEmpty() && !entry->isEnabled());
        }
        QVERIFY(shown(u"logoutMenuButton"_s));
        _window->grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/offline_emergency_extended.png"_s);
    }

    void aWrongPasswordWithoutNetworkShowsTheOfflineWording()
    {
        // The offline users come with a first fill; the wrong password must fail on them, not on an empty table.
        const hv::dev::DemoAccount demo = hv::dev::DevServer::demoAccount();
        signInThroughTheForm({demo.companyId, demo.userId, demo.password});
        closeTheFinishedSetup();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapPage"_s) && !shown(u"SetupLocalDbPage"_s), kLimitMs);
        signOut();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        _connectivity->change({hv::ConnectivityResult::none});

        signInThroughTheForm({u"demo"_s, u"em-user1"_s, u"em-pass-02"_s});
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginErrorText"_s), kLimitMs);
        auto *error = qobject_cast<QLabel *>(shown(u"loginErrorText"_s));
        QVERIFY(error);
        QCOMPARE(error->text(), u"入力項目に誤りがある、または端末がオフラインのため、\n認証に失敗しました"_s);
        QVERIFY(shown(u"loginPage"_s));
        QVERIFY(!shown(u"mapPage"_s));
        QVERIFY(!hv::TokenStorage::cachedToken());
    }
};

QTEST_MAIN(TestOfflineSignIn)
#include "tst_offline_sign_in.moc"
