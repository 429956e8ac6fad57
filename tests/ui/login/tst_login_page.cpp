/*
 * Tests the login page with a fake notifier in place of the real one, together with the licence
 * page and the version dialog it opens. The fake records what the page asks for, and the test
 * publishes the states itself, so each step of a login can be looked at on its own. The usual path
 * is openPage, startLogin, a loading state, then an outcome. The number of routes on the navigator
 * tells what is showing: one is the page alone, two the page with an overlay, dialog or licence
 * page on top.
 */
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "platform/http/transport_error.h"
#include "state/connectivity_state.h"
#include "state/shared_preference.h"
#include "state/url_opener_provider.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "support/recording_url_opener.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/login/license_page.h"
#include "ui/login/login_notifier.h"
#include "ui/login/login_page.h"
#include "ui/login/version_up_dialog.h"

using namespace Qt::StringLiterals;

using hv::AppVersion;
using hv::Auth;
using hv::LoginAccepted;
using hv::LoginPage;
using hv::LoginPath;
using hv::LoginState;
using hv::ProviderContainer;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::test::awaitTask;
using hv::test::NavigatorWindow;
using hv::test::RecordingUrlOpener;

namespace {

// The version dialog depends on how the server's version compares with this one, so the version
// rows are written around it.
const QString kRunningVersion = u"1.3.0"_s;

// Records what the page asks and lets the test publish the states a real sign-in would.
class FakeLoginNotifier final : public hv::LoginNotifier
{
public:
    // Finishes without publishing anything: after it the page stays behind its busy overlay until
    // the test publishes an outcome.
    QCoro::Task<> postAuth(QString companyId, QString userId, QString password) override
    {
        posts.append({companyId, userId, password});
        co_return;
    }

    QCoro::Task<> signIn(Auth auth) override
    {
        signIns.append(auth);
        if (refuseSession) {
            // The same shape as a keychain refusal in the real notifier: a failure with no
            // transport error.
            publish(hv::LoginFailed{LoginPath::online, nullptr});
        }
        co_return;
    }

    void publishState(LoginState state) { publish(std::move(state)); }

    QList<QStringList> posts;
    QList<Auth> signIns;
    // Belongs to one fake, and each test's container makes its own, so it is false again in the
    // next test.
    bool refuseSession = false;
};

std::shared_ptr<const TransportError> failure(int status)
{
    // For failures where the server did answer. The case without a reply is built in the test
    // itself, from another error kind.
    return std::make_shared<const TransportError>(TransportErrorKind::badResponse,
                                                  hv::TransportReply{.statusCode = status});
}

Auth acceptedAuth()
{
    // Comparing signIns with this value shows that the page hands the account on unchanged.
    return {.accessToken = u"token-1"_s, .companyId = u"C001"_s, .userId = u"pilot1"_s, .role = u"heli_general"_s};
}

bool labelShows(const QWidget *widget, const QString &text)
{
    // Looks through nested children too and wants the whole text to match. It says nothing about
    // whether the label is visible.
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

QString longText()
{
    // One character over the limit of 32.
    return QString(33, u'a');
}

} // namespace

Q_DECLARE_METATYPE(std::optional<AppVersion>)
Q_DECLARE_METATYPE(LoginState)

class TestLoginPage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::setAppVersion(kRunningVersion, u"1"_s); }

    void init()
    {
        _app.emplace();
        _opener = std::make_shared<RecordingUrlOpener>();
        // The factory builds a new fake for each container, so posts and signIns start empty in
        // each test. The opener is shared with the test, which reads the opened addresses from it.
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector{hv::loginNotifierProvider.overrideWith(
                                    [](hv::Ref) { return std::make_unique<FakeLoginNotifier>(); }),
                                hv::urlOpenerProvider.overrideWithValue(std::shared_ptr<hv::UrlOpener>(_opener))});
        setOnline(true);
        _window.emplace();
        // Key presses and focus checks mean nothing in a window that is not active.
        QVERIFY(_window->isActive());
        // Tall enough for the whole column, so clicks land on what they aim at.
        _window->navigator().window()->resize(1024, 900);
    }

    void cleanup()
    {
        // The window goes first because the page in it was built on a reference to the container.
        _window.reset();
        _container.reset();
        _app.reset();
    }

    void loginButtonIsEnabledExactlyWithThreeNonEmptyInputs_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        // QTest stores a plain string literal as a QString, which is what these columns hold.
        QTest::newRow("all three") << "C001"
                                   << "pilot1"
                                   << "secret" << true;
        // The button asks for non-empty text and does not trim, so a single space in each input is
        // enough.
        QTest::newRow("blanks count as text") << " "
                                              << " "
                                              << " " << true;
        QTest::newRow("no company ID") << ""
                                       << "pilot1"
                                       << "secret" << false;
        QTest::newRow("no user ID") << "C001"
                                    << ""
                                    << "secret" << false;
        QTest::newRow("no password") << "C001"
                                     << "pilot1"
                                     << "" << false;
    }

    void loginButtonIsEnabledExactlyWithThreeNonEmptyInputs()
    {
        QFETCH(QString, companyId);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        openPage();
        // With nothing stored, the new page has empty inputs, so the button must start disabled;
        // otherwise the "true" row would prove nothing.
        QVERIFY(!button("loginButtonKey")->isEnabled());
        // An empty text sends no key at all and leaves the input untouched.
        QTest::keyClicks(input("companyIdKey"), companyId);
        QTest::keyClicks(input("userIdKey"), userId);
        QTest::keyClicks(input("passwordKey"), password);
        QCOMPARE(button("loginButtonKey")->isEnabled(), enabled);
    }

    void inputsRefuseA33rdCharacter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("pasted");
        for (const char *key : {"companyIdKey", "userIdKey", "passwordKey"}) {
            // Builds the row name from the key, such as "userIdKey typed", so a failure names both
            // the input and the way the text came in.
            QTest::addRow("%s typed", key) << QString::fromLatin1(key) << false;
            QTest::addRow("%s pasted", key) << QString::fromLatin1(key) << true;
        }
    }

    void inputsRefuseA33rdCharacter()
    {
        QFETCH(QString, key);
        QFETCH(bool, pasted);
        openPage();
        QLineEdit *edit = input(key);
        if (pasted) {
            QApplication::clipboard()->setText(longText());
            edit->paste();
        } else {
            QTest::keyClicks(edit, longText());
        }
        // Typed or pasted, 33 characters end as the first 32; the paste is shortened and not
        // refused as a whole.
        QCOMPARE(edit->text(), QString(32, u'a'));
    }

    void passwordIsMaskedUntilTheEyeIsPressed()
    {
        openPage();
        QLineEdit *password = input("passwordKey");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The action belongs to the password input and is found by its object name; the check on
        // actions() shows that it really sits there.
        auto *eye = _window->navigator().findChild<QAction *>(u"passwordMaskAction"_s);
        QVERIFY(eye);
        QVERIFY(password->actions().contains(eye));
        // Icons can't be compared for equality, but their cache keys can: a different key after
        // the press means that a different icon was set.
        const qint64 crossedOut = eye->icon().cacheKey();
        QVERIFY(!eye->icon().isNull());
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QVERIFY(eye->icon().cacheKey() != crossedOut);
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    void enterMovesFromInputToInputAndLogsInOnlyWhenEnabled()
    {
        openPage();
        // Sets the starting point explicitly instead of relying on where a new page puts the
        // focus.
        input("companyIdKey")->setFocus();
        QTest::keyClicks(input("companyIdKey"), u"C001"_s);
        _window->press(Qt::Key_Return);
        QVERIFY(input("userIdKey")->hasFocus());
        QTest::keyClicks(input("userIdKey"), u"pilot1"_s);
        _window->press(Qt::Key_Return);
        QVERIFY(input("passwordKey")->hasFocus());

        // Disabled button: nothing starts and the focus stays.
        _window->press(Qt::Key_Return);
        QVERIFY(notifier().posts.isEmpty());
        // Still the page alone: no busy overlay was opened for a login that can't start.
        QCOMPARE(_window->navigator().stack().routes().size(), 1);
        QVERIFY(input("passwordKey")->hasFocus());

        // The texts go out exactly as typed.
        QTest::keyClicks(input("passwordKey"), u" a+b&c=d "_s);
        input("passwordKey")->insert(u"日本 "_s); // as an input method commits it
        _window->press(Qt::Key_Return);
        // The spaces at both ends are part of the password and must not be trimmed.
        const QStringList typed{u"C001"_s, u"pilot1"_s, u" a+b&c=d 日本 "_s};
        QCOMPARE(notifier().posts, QList<QStringList>{typed});
        QCOMPARE(_window->navigator().stack().routes().size(), 2); // the busy overlay
        // The overlay has taken the focus, so further keys can't change the inputs while the login
        // runs.
        QVERIFY(!input("passwordKey")->hasFocus());
    }

    void prefillsTheStoredIdsOnceWhenCreated()
    {
        // Stored before the page is opened, since the page reads them as it is created.
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kCompanyId, u"C001"_s));
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kUserId, u"pilot1"_s));
        openPage();
        QCOMPARE(input("companyIdKey")->text(), u"C001"_s);
        QCOMPARE(input("userIdKey")->text(), u"pilot1"_s);
        QCOMPARE(input("passwordKey")->text(), QString());
        // Two of three inputs are filled, which is not enough for a login.
        QVERIFY(!button("loginButtonKey")->isEnabled());
    }

    void rejectedLoginShowsTheWordingOfTheConnectivity_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("wording");
        QTest::newRow("online") << true << u"入力項目に誤りがあったため、認証に失敗しました"_s;
        QTest::newRow("offline") << false
                                 << QStringLiteral(
                                        "入力項目に誤りがある、または端末がオフラインのため、\n認証に失敗しました");
    }

    void rejectedLoginShowsTheWordingOfTheConnectivity()
    {
        QFETCH(bool, online);
        QFETCH(QString, wording);
        setOnline(online);
        openPage();
        startLogin();
        notifier().publishState(hv::LoginLoading{});
        // The connection turns while the answer is on its way: the wording follows the path the login took.
        setOnline(!online);
        // In the "online" row the connection is reported lost by now, yet the online wording is
        // expected, because it follows the path inside the outcome.
        notifier().publishState(hv::LoginRejected{online ? LoginPath::online : LoginPath::offline});

        QCOMPARE(_window->navigator().stack().routes().size(), 1); // overlay closed, no dialog
        // Disabled although the three inputs are still filled: the same credentials can't be sent
        // again until something is edited.
        QVERIFY(!button("loginButtonKey")->isEnabled());
        auto *error = _window->navigator().findChild<QLabel *>(u"loginErrorText"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), wording);

        // Any edit re-enables the button; the text goes when the next attempt starts.
        QTest::keyClick(input("passwordKey"), Qt::Key_X);
        QVERIFY(button("loginButtonKey")->isEnabled());
        QVERIFY(error->isVisible());
        // Stands for the start of the next attempt; the old error has to go as soon as loading
        // begins.
        notifier().publishState(hv::LoginLoading{});
        QVERIFY(!error->isVisible());
    }

    void otherFailuresShowTheErrorDialogThatOnlyItsButtonCloses_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply, -1: no transport error (the session was refused)
        QTest::newRow("no reply") << 0;
        QTest::newRow("server error") << 500;
        QTest::newRow("forbidden") << 403;
        QTest::newRow("other error") << -1;
    }

    void otherFailuresShowTheErrorDialogThatOnlyItsButtonCloses()
    {
        QFETCH(int, status);
        openPage();
        startLogin();
        notifier().publishState(hv::LoginLoading{});
        // 0 gives a connection error without a reply and -1 a null error, while 500 and 403 become
        // replies with that status. The page has to show the same dialog for each.
        notifier().publishState(hv::LoginFailed{
            LoginPath::online, status == 0 ? std::make_shared<const TransportError>(TransportErrorKind::connectionError)
                               : status < 0 ? nullptr
                                            : failure(status)});

        const auto routes = _window->navigator().stack().routes();
        // Still two routes, but the upper one is now the dialog: the overlay was closed before it
        // opened.
        QCOMPARE(routes.size(), 2);
        auto *dialog = qobject_cast<hv::ErrorDialog *>(_window->navigator().widgetOf(routes.last()));
        QVERIFY(dialog);
        QVERIFY(labelShows(dialog, hv::ErrorDialog::message(hv::ErrorDialogType::error)));
        // The text under the inputs belongs to rejected credentials and stays hidden for other
        // failures.
        QVERIFY(!_window->navigator().findChild<QLabel *>(u"loginErrorText"_s)->isVisible());
        _window->press(Qt::Key_Escape);
        QCOMPARE(_window->navigator().stack().routes().size(), 2);
        _window->click(dialog->findChild<QAbstractButton *>(u"closeButton"_s));
        // Retries for a while, since the route need not be gone by the time the click returns.
        QTRY_COMPARE(_window->navigator().stack().routes().size(), 1);
    }

    void acceptedLoginSignsInAfterTheVersionCheck_data()
    {
        QTest::addColumn<std::optional<AppVersion>>("serverVersion");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("check failed") << std::optional<AppVersion>() << false;
        QTest::newRow("same version") << std::optional(AppVersion{.version = kRunningVersion}) << false;
        QTest::newRow("newer version") << std::optional(AppVersion{.version = u"1.3.1"_s}) << true;
        // An older version on the server opens the dialog as well: what counts is that the two
        // differ, not which is higher.
        QTest::newRow("older version") << std::optional(AppVersion{.version = u"1.2.9"_s}) << true;
    }

    void acceptedLoginSignsInAfterTheVersionCheck()
    {
        QFETCH(std::optional<AppVersion>, serverVersion);
        QFETCH(bool, dialog);
        openPage();
        startLogin();
        notifier().publishState(hv::LoginLoading{});
        notifier().publishState(LoginAccepted{acceptedAuth(), LoginPath::online, serverVersion});

        if (!dialog) {
            // Waits, because the sign-in need not have happened by the time publishState returns.
            QTRY_COMPARE(notifier().signIns.size(), 1);
            QCOMPARE(notifier().signIns.first(), acceptedAuth());
            QCOMPARE(_window->navigator().stack().routes().size(), 1);
            return;
        }
        QTRY_VERIFY(versionUpDialog());
        QCOMPARE(_window->navigator().stack().routes().size(), 2); // the overlay has gone
        // The sign-in is held back while the dialog is open, and Escape must not get past it.
        QVERIFY(notifier().signIns.isEmpty());
        _window->press(Qt::Key_Escape);
        QVERIFY(versionUpDialog());
        // This button is "CloseButton" with a capital C, while the error dialog and the licence
        // page use "closeButton". findChild tells them apart by case.
        _window->click(versionUpDialog()->findChild<QAbstractButton *>(u"CloseButton"_s));
        QTRY_COMPARE(notifier().signIns.size(), 1);
        QCOMPARE(_window->navigator().stack().routes().size(), 1);
    }

    // The path the login took decides, not the connectivity when its outcome arrives: every outcome but an
    // accepted offline login closes the overlay, and only an accepted online login signs in.
    void theOutcomesPathDecidesWhateverTheConnectivity_data()
    {
        QTest::addColumn<LoginState>("outcome");
        QTest::addColumn<bool>("onlineAtOutcome");
        QTest::addColumn<bool>("overlayStays");
        QTest::addColumn<int>("signIns");
        // Held as LoginState, since the value of a row must have the exact type of its column. The
        // rejected rows below wrap theirs for the same reason.
        const LoginState online = LoginAccepted{acceptedAuth(), LoginPath::online, std::nullopt};
        const LoginState offline = LoginAccepted{acceptedAuth(), LoginPath::offline, std::nullopt};
        QTest::newRow("accepted online, still online") << online << true << false << 1;
        QTest::newRow("accepted online, now offline") << online << false << false << 1;
        // An accepted offline login is already signed in by postAuth, so the page neither calls
        // signIn nor takes the overlay away.
        QTest::newRow("accepted offline, still offline") << offline << false << true << 0;
        QTest::newRow("accepted offline, now online") << offline << true << true << 0;
        QTest::newRow("rejected online, now offline")
            << LoginState(hv::LoginRejected{LoginPath::online}) << false << false << 0;
        QTest::newRow("rejected offline, now online")
            << LoginState(hv::LoginRejected{LoginPath::offline}) << true << false << 0;
    }

    void theOutcomesPathDecidesWhateverTheConnectivity()
    {
        QFETCH(LoginState, outcome);
        QFETCH(bool, onlineAtOutcome);
        QFETCH(bool, overlayStays);
        QFETCH(int, signIns);
        openPage();
        startLogin();
        notifier().publishState(hv::LoginLoading{});
        setOnline(onlineAtOutcome);
        notifier().publishState(outcome);
        // In the rows that expect no sign-in the check below passes at once, so queued work has to
        // run first or a wrong sign-in would go unseen.
        QCoreApplication::processEvents();
        QTRY_COMPARE(notifier().signIns.size(), signIns);
        QCOMPARE(_window->navigator().stack().routes().size(), overlayStays ? 2 : 1);
        QVERIFY(!versionUpDialog());
    }

    // A session the keychain refuses after the version check shows the error dialog like any failure.
    void aRefusedSessionShowsTheErrorDialog()
    {
        openPage();
        // Has to be set before the accepted state is published, because the fake looks at it
        // inside signIn.
        notifier().refuseSession = true;
        startLogin();
        notifier().publishState(hv::LoginLoading{});
        notifier().publishState(LoginAccepted{acceptedAuth(), LoginPath::online, std::nullopt});
        QTRY_COMPARE(notifier().signIns.size(), 1);
        // The failure is published from within signIn, so the dialog may appear after the call has
        // been recorded.
        QTRY_VERIFY(_window->navigator().findChild<hv::ErrorDialog *>());
        const auto routes = _window->navigator().stack().routes();
        QCOMPARE(routes.size(), 2); // the overlay gone, the dialog up
        auto *dialog = qobject_cast<hv::ErrorDialog *>(_window->navigator().widgetOf(routes.last()));
        QVERIFY(dialog);
        QVERIFY(labelShows(dialog, hv::ErrorDialog::message(hv::ErrorDialogType::error)));
    }

    void aNewPageIgnoresTheStateOfAnEarlierLogin()
    {
        // An earlier page's login, as after a logout.
        notifier().publishState(LoginAccepted{acceptedAuth(), LoginPath::online, std::nullopt});
        // The accepted state is already there when the page is created; the page may react only to
        // changes that come after it.
        openPage();
        // Gives a wrongly started sign-in the chance to run before the list is checked.
        QCoreApplication::processEvents();
        QVERIFY(notifier().signIns.isEmpty());
        QCOMPARE(_window->navigator().stack().routes().size(), 1);
    }

    void linksOpenTheirAddressesAndTheLicencePage()
    {
        openPage();
        auto *maker = button("makerLink");
        QCOMPARE(maker->text(), hv::BuildSettings::makerNoticeText());
        button("privacyPolicyLink")->click();
        maker->click();
        // The opener keeps the addresses in the order of the clicks, the privacy policy before the
        // maker.
        QCOMPARE(_opener->opened,
                 (QList<QUrl>{QUrl(hv::BuildSettings::privacyPolicyUrl()), QUrl(hv::BuildSettings::makerHomeUrl())}));

        button("licenseLink")->click();
        const auto routes = _window->navigator().stack().routes();
        QCOMPARE(routes.size(), 2);
        auto *page = qobject_cast<hv::LicensePage *>(_window->navigator().widgetOf(routes.last()));
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(u"licenseTitle"_s)->text(), u"KIVO Nure.dev"_s);
        // Shows that the page takes the version set in initTestCase.
        QCOMPARE(page->findChild<QLabel *>(u"licenseVersion"_s)->text(), kRunningVersion);
        _window->click(page->findChild<QAbstractButton *>(u"closeButton"_s));
        QTRY_COMPARE(_window->navigator().stack().routes().size(), 1);
    }

    void everyShippedComponentHasItsLicenceText()
    {
        const QList<hv::LicensePage::Component> components = hv::LicensePage::components();
        QVERIFY(components.size() >= 8);
        for (const auto &component : components) {
            // More than 100 characters are asked for so that a bare title or placeholder doesn't
            // pass. SQLite is exempt from the length, but its text still must not be blank.
            QVERIFY2(component.licenseText.size() > 100 || component.name == u"SQLite", qPrintable(component.name));
            QVERIFY2(!component.licenseText.trimmed().isEmpty(), qPrintable(component.name));
        }
        hv::LicensePage page;
        auto *list = page.findChild<QListWidget *>(u"licenseList"_s);
        auto *text = page.findChild<QPlainTextEdit *>(u"licenseText"_s);
        // Picking row 2 has to show the text of component 2, so the list must keep the order of
        // components().
        list->setCurrentRow(2);
        QCOMPARE(text->toPlainText(), components.at(2).licenseText);
    }

    void versionUpDialogOffersCloseUnlessTheUpdateIsMandatory_data()
    {
        QTest::addColumn<std::optional<bool>>("mustUpdate");
        QTest::addColumn<bool>("closeOffered");
        // A missing flag counts as not mandatory, just like false.
        QTest::newRow("absent") << std::optional<bool>() << true;
        QTest::newRow("false") << std::optional(false) << true;
        QTest::newRow("true") << std::optional(true) << false;
    }

    void versionUpDialogOffersCloseUnlessTheUpdateIsMandatory()
    {
        QFETCH(std::optional<bool>, mustUpdate);
        QFETCH(bool, closeOffered);
        const AppVersion version{
            .version = u"1.4.0"_s, .mustUpdate = mustUpdate, .appDownloadUrl = u"https://example.invalid/app.zip"_s};
        auto *dialog = new hv::VersionUpDialog(version, _opener);
        // Opened as not dismissable, so its own button is the way out. The handle lets the test
        // ask later whether the dialog is still open and what it returned.
        const hv::RouteHandle route =
            _window->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QCOMPARE(dialog->objectName(), u"VersionUp"_s);
        auto *update = dialog->findChild<QAbstractButton *>(u"updateButton"_s);
        QCOMPARE(update->text(), u"更新"_s);
        QVERIFY(update->isEnabled());
        auto *close = dialog->findChild<QAbstractButton *>(u"CloseButton"_s);
        // With a mandatory update the button does not exist at all; it is not merely hidden or
        // disabled.
        QCOMPARE(close != nullptr, closeOffered);

        // "更新" opens the address each time and never closes the dialog.
        _window->click(update);
        _window->click(update);
        // Two clicks, two entries with the same address: the button is not used up by the first
        // click.
        QCOMPARE(_opener->opened, QList<QUrl>(2, QUrl(version.appDownloadUrl)));
        // The dialog has to stay open when the opener turns the address down, too, so that the
        // user can try again.
        _opener->accepts = false;
        _window->click(update);
        QVERIFY(route.isOpen());

        // In the mandatory row the test ends here, as there is nothing to click.
        if (close) {
            QCOMPARE(close->text(), u"閉じる"_s);
            _window->click(close);
            QCOMPARE(awaitTask(hv::Navigator::resultOf<hv::DialogActionType>(route)),
                     std::optional(hv::DialogActionType::cancel));
        }
    }

private:
    void setOnline(bool online)
    {
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::wifi : hv::ConnectivityResult::none);
    }

    void openPage()
    {
        _window->navigator().open(new LoginPage(*_container), hv::RouteOptions::page());
        // Lets work that the page queued while being created run before a test looks at it.
        QCoreApplication::processEvents();
    }

    // Needs an open page with empty inputs, since the typed text is added to what is there, and a
    // notifier without earlier posts. It leaves the page behind its busy overlay with no state
    // published. A failed check here returns to the test, which carries on.
    void startLogin()
    {
        QTest::keyClicks(input("companyIdKey"), u"C001"_s);
        QTest::keyClicks(input("userIdKey"), u"pilot1"_s);
        QTest::keyClicks(input("passwordKey"), u"secret"_s);
        _window->click(button("loginButtonKey"));
        QCOMPARE(notifier().posts.size(), 1);
        QCOMPARE(_window->navigator().stack().routes().size(), 2);
    }

    FakeLoginNotifier &notifier()
    {
        // The cast holds because init overrides the provider with a factory that makes this type.
        return static_cast<FakeLoginNotifier &>(_container->notifier(hv::loginNotifierProvider));
    }

    QLineEdit *input(const QString &key)
    {
        auto *edit = _window->navigator().findChild<QLineEdit *>(key);
        // Stops a debug build at a misspelt key. Where Q_ASSERT is compiled out, the caller gets
        // the null pointer.
        Q_ASSERT(edit);
        return edit;
    }
    QLineEdit *input(const char *key) { return input(QString::fromLatin1(key)); }

    QAbstractButton *button(const char *key)
    {
        auto *found = _window->navigator().findChild<QAbstractButton *>(QString::fromLatin1(key));
        Q_ASSERT(found);
        return found;
    }

    hv::VersionUpDialog *versionUpDialog()
    {
        // Returns null while no such dialog is open, which the tests use to check that it did not
        // appear.
        return _window->navigator().findChild<hv::VersionUpDialog *>(u"VersionUp"_s);
    }

    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::shared_ptr<RecordingUrlOpener> _opener;
    std::unique_ptr<ProviderContainer> _container;
    // Declared after the container so that it is destroyed first, in the order cleanup keeps as
    // well.
    std::optional<NavigatorWindow> _window;
};

QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
