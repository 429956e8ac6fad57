// The account screens on a window with fake repositories: the list's rows and reloads, the form's
// dropdowns, password boxes and reactions to the requests, and the deletion dialog.
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include "common/constant/error_dialog_type.h"
#include "support/account_fakes.h"
#include "support/management_list_rows.h"
#include "ui/account/account_form_notifier.h"
#include "ui/account/account_page.h"
#include "ui/account/add_account_page.h"
#include "ui/account/delete_account_page.h"
#include "ui/account/editing_account_page.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/menu_test_rig.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::ErrorDialogType;
using hv::User;
using hv::UserRole;
using hv::test::MenuCalls;
using hv::test::MenuRig;

namespace {

std::shared_ptr<User> user(const QString &id, const QString &role)
{
    return std::make_shared<User>(User{.userId = id, .companyId = u"demo"_s, .role = role});
}

} // namespace

// Each test runs a MenuRig, with its navigator and container, against repositories faked by
// _server: a test sets what the server holds, fails or stalls, drives the widgets by object name,
// and then reads the dialogs and the server's call log. init rebuilds the whole set for each data
// row.
class TestAccountPage final : public QObject
{
    Q_OBJECT

private:
    // The rig is built from _calls and from fakes tied to _server, so it is declared last and
    // destroyed first.
    MenuCalls _calls;
    std::optional<hv::test::AppFixture> _app;
    hv::test::AccountServer _server;
    std::optional<MenuRig> _rig;

    // The shown error dialog's kind, if one is shown.
    std::optional<ErrorDialogType> errorShown()
    {
        auto *dialog = _rig->shown<hv::ErrorDialog>();
        if (!dialog) {
            return std::nullopt;
        }
        // The dialog is recognised by its text: the first of these four types whose message equals
        // a label wins. A dialog with another message gives nullopt, like no dialog at all, so a
        // new type that a test waits for has to join the list.
        for (const auto type : {ErrorDialogType::errorWithRetry, ErrorDialogType::error,
                                ErrorDialogType::addAccountLink, ErrorDialogType::deleteAccountWithLink}) {
            for (const QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->text() == hv::ErrorDialog::message(type)) {
                    return type;
                }
            }
        }
        return std::nullopt;
    }
    hv::GradientButton *registerButton()
    {
        for (auto *button : _rig->navigator().findChildren<hv::GradientButton *>()) {
            if (button->isVisible() && button->text() == u"登録"_s) {
                return button;
            }
        }
        // qFatal ends the program, so no return is needed and the caller never gets a null
        // pointer.
        qFatal("no 登録 button");
    }
    // QVERIFY in a helper returns from the helper alone; the failure is recorded but the calling
    // test goes on.
    void closeError() { QVERIFY(_rig->click(u"closeButton"_s)); }
    int userFetches() const { return static_cast<int>(_server.calls.count(u"GET users"_s)); }
    hv::ManagementListView *list() { return _rig->shown<hv::ManagementListView>(); }
    QString cell(const QString &key, int row) { return list()->cellText(row, key); }

    hv::AccountPage *openPage()
    {
        // The page goes to the navigator without a parent. A window that is not exposed in time
        // gives just a warning, as the waits in the tests fail later if it matters.
        auto *page = new hv::AccountPage(_rig->container());
        _rig->navigator().open(page, hv::RouteOptions::page());
        if (!QTest::qWaitForWindowExposed(page)) {
            qWarning("the page was not shown");
        }
        return page;
    }
    template <class Dialog>
    Dialog *waitForDialog()
    {
        // Asks again until the dialog shows, up to 10 seconds, and stops the program on a timeout
        // so that callers may use the result unchecked.
        if (!QTest::qWaitFor([this] { return _rig->shown<Dialog>() != nullptr; }, 10000)) {
            qFatal("the dialog did not open");
        }
        return _rig->shown<Dialog>();
    }
    void type(const QString &name, const QString &text)
    {
        auto *box = _rig->shown<QLineEdit>(name);
        box->setFocus();
        // Key by key, not setText, so the validator sees each character as it would from a user,
        // and new text joins what the box holds: 2 after taken gives taken2.
        QTest::keyClicks(box, text);
    }
    void pick(const QString &name, const QString &item)
    {
        auto *box = _rig->shown<QComboBox>(name);
        const int index = box->findText(item);
        QVERIFY(index >= 0);
        // setCurrentIndex emits currentIndexChanged but not activated, which QComboBox keeps for
        // the user's own choice, so that signal is emitted by hand once the index is in place.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

private slots:
    // The program's widget style, which gives every dropdown its rows.
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        // Cleared before the rig exists, as its pages load from _server; the assignment also drops
        // the failures, gates and call log of the run before.
        _calls = {};
        _server = {};
        // IDs 3 and 4 are what the link and dropdown tests refer to: 大阪 picked in a form has to
        // arrive as 4.
        _server.attributes = {AccountAttribute{.accountAttributeId = 3, .accountAttributeName = u"東京"_s},
                              AccountAttribute{.accountAttributeId = 4, .accountAttributeName = u"大阪"_s}};
        _app.emplace();
        auto overrides = hv::test::accountRepositoryFakes(_server);
        overrides.push_back(hv::loginUserNotifierProvider.overrideWith([](hv::Ref ref) {
            return std::shared_ptr<hv::LoginUserNotifier>(
                std::make_shared<hv::test::QuietLoginUserNotifier>(std::move(ref)));
        }));
        _rig.emplace(_calls, std::move(overrides));
        _rig->signIn(UserRole::systemAdmin);
    }
    void cleanup()
    {
        _rig.reset();
        _app.reset();
    }

    // Role labels by code, an unknown code as general; "-" without attribute; a system administrator's row
    // keeps 編集 but not 削除.
    void rows()
    {
        // One user per known role and one with a code no role has. The rows keep this order, so
        // index 1 is the cs user with the link and index 3 the administrator.
        _server.users = {user(u"g"_s, u"heli_general"_s),    user(u"c"_s, u"heli_cs"_s),
                         user(u"d"_s, u"heli_data_admin"_s), user(u"a"_s, u"heli_system_admin"_s),
                         user(u"e"_s, u"heli_emergency"_s),  user(u"x"_s, u"heli_observer"_s)};
        _server.links = {{.userId = u"c"_s, .accountAttributeName = u"大阪"_s, .accountAttributeId = 4}};
        openPage();
        QTRY_COMPARE(list()->rowCount(), 6);
        QStringList roles;
        for (int i = 0; i < 6; ++i) {
            roles << cell(u"role"_s, i);
        }
        QCOMPARE(roles, (QStringList{u"一般"_s, u"CS"_s, u"データ管理者"_s, u"システム管理者"_s, u"緊急用アカウント"_s,
                                     u"一般"_s}));
        QCOMPARE(cell(u"attributeName"_s, 1), u"大阪"_s);
        QCOMPARE(cell(u"attributeName"_s, 0), u"-"_s);
        QCOMPARE(cell(u"userId"_s, 4), u"e"_s);
        QCOMPARE(cell(u"companyId"_s, 4), u"demo"_s);
        QVERIFY(_rig->shown<QWidget>(u"listView"_s));
        // The administrator's missing 削除 makes the counts 6 and 5; the empty rectangle then pins
        // the gap to row 3.
        QCOMPARE(hv::test::rowsWithButton(*list(), u"編集"_s), 6);
        QCOMPARE(hv::test::rowsWithButton(*list(), u"削除"_s), 5);
        QVERIFY(list()->buttonRect(3, u"削除"_s).isEmpty());
    }

    // The list reloads after a registration, not after a cancel; after the deletion dialog always.
    void reloads()
    {
        _server.users = {user(u"g"_s, u"heli_general"_s)};
        openPage();
        // Waiting for the first load fixes the baseline at 1, without which the counts below could
        // not tell a reload from a late first load.
        QTRY_COMPARE(userFetches(), 1);
        QTRY_COMPARE(list()->rowCount(), 1);

        QTest::mouseClick(registerButton(), Qt::LeftButton);
        waitForDialog<hv::AddAccountPage>();
        QVERIFY(_rig->click(u"cancelButton"_s));
        QTRY_VERIFY(!_rig->shown<hv::AddAccountPage>());
        QCOMPARE(userFetches(), 1);

        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        waitForDialog<hv::DeleteAccountPage>();
        QVERIFY(_rig->click(u"cancelButton"_s));
        QTRY_COMPARE(userFetches(), 2);
    }

    // Registering: the done button waits for a complete form; a taken ID shows its line and keeps done off;
    // a link that failed after the user shows its dialog, then the form closes and the list reloads.
    void registering()
    {
        openPage();
        QTRY_COMPARE(userFetches(), 1);
        QTest::mouseClick(registerButton(), Qt::LeftButton);
        waitForDialog<hv::AddAccountPage>();
        QTRY_VERIFY(_rig->shown<QComboBox>(u"accountAttributeDropdownButton"_s));
        QCOMPARE(_rig->shown<QComboBox>(u"accountAttributeDropdownButton"_s)->count(), 2);
        auto *done = _rig->shown<QAbstractButton>(u"applyButton"_s);
        type(u"userIdTextField"_s, u"a b/c+d@e"_s);
        QCOMPARE(_rig->shown<QLineEdit>(u"userIdTextField"_s)->text(), u"abc+d@e"_s);
        type(u"password1TextField"_s, u"Ab1+%&=x"_s);
        type(u"password2TextField"_s, u"Ab1+%&=x"_s);
        pick(u"userRoleDropdownButton"_s, u"一般"_s);
        QVERIFY(!done->isEnabled());
        pick(u"accountAttributeDropdownButton"_s, u"大阪"_s);
        QVERIFY(done->isEnabled());

        // Set just before the tap: the user is created and the request after it fails, which
        // leaves an account without its link.
        _server.failing = {u"putLink"_s};
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(errorShown(), std::optional(ErrorDialogType::addAccountLink));
        QStringList sent = _server.calls;
        // The GET entries come from loading data, so they are taken out to leave the two writes,
        // whose order matters: the user first, then its link with 4 for 大阪.
        sent.removeIf([](const QString &call) { return call.startsWith(u"GET"_s); });
        QCOMPARE(sent, (QStringList{u"POST user abc+d@e heli_general"_s, u"PUT link abc+d@e# 4"_s}));
        QCOMPARE(_server.added.at(0).password, u"Ab1+%&=x"_s);
        // Closing the error dialog is what lets the form close; the user exists by then, hence the
        // reload that brings the count to 2.
        closeError();
        QTRY_VERIFY(!_rig->shown<hv::AddAccountPage>());
        QTRY_COMPARE(userFetches(), 2);
    }

    void aTakenUserIdShowsItsLine()
    {
        auto *dialog = hv::AddAccountPage::create(_rig->container());
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        type(u"userIdTextField"_s, u"taken"_s);
        type(u"password1TextField"_s, u"Abcdefg1"_s);
        type(u"password2TextField"_s, u"Abcdefg1"_s);
        pick(u"userRoleDropdownButton"_s, u"緊急用アカウント"_s);
        QVERIFY(!_rig->shown<QComboBox>(u"accountAttributeDropdownButton"_s));
        // findChild also finds hidden widgets, which the rig's shown lookup does not, so the
        // placeholder can be read although the dropdown is out of sight.
        QCOMPARE(dialog->findChild<QComboBox *>(u"accountAttributeDropdownButton"_s)->placeholderText(), u"-"_s);
        auto *done = _rig->shown<QAbstractButton>(u"applyButton"_s);
        QVERIFY(done->isEnabled());
        _server.failing = {u"userExists"_s};
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(_rig->shown<QLabel>(u"userAlreadyExistText"_s));
        QVERIFY(!done->isEnabled());
        QVERIFY(!_rig->shown<hv::ErrorDialog>());
        // The edit makes the ID taken2 and turns done back on, before the server has been asked
        // about the new ID.
        type(u"userIdTextField"_s, u"2"_s);
        QVERIFY(done->isEnabled());
        QVERIFY(_rig->shown<QLabel>(u"userAlreadyExistText"_s)); // until the next tap

        // The assignment replaces the former failure, so the ID check now passes and the request
        // to add the user is the one that fails.
        _server.failing = {u"addUser"_s};
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(errorShown(), std::optional(ErrorDialogType::error));
        QVERIFY(!_rig->shown<QLabel>(u"userAlreadyExistText"_s));
        closeError();
        QVERIFY(_rig->shown<hv::AddAccountPage>());
        QVERIFY(!done->isEnabled());
    }

    // A change refused with success false: no link request, the generic dialog, the form open with its input.
    void aRefusedChangeKeepsTheForm()
    {
        // The request is answered and the answer says no, a different path from an entry in
        // failing, where the request itself fails.
        _server.success = false;
        auto *dialog = hv::EditingAccountPage::create(_rig->container(), user(u"g"_s, u"heli_general"_s));
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QTRY_COMPARE(dialog->findChild<QComboBox *>(u"userRoleDropdownButton"_s)->currentText(), u"一般"_s);
        QCOMPARE(_rig->shown<QLabel>(u"userIdText"_s)->text(), u"g"_s);
        auto *done = _rig->shown<QAbstractButton>(u"applyButton"_s);
        QVERIFY(!done->isEnabled());
        // Picking the same role counts as a change, but this account came without an attribute. In
        // the form's own tests the same pick on an account with attribute 3 turns done on.
        pick(u"userRoleDropdownButton"_s, u"一般"_s);
        QVERIFY(!done->isEnabled()); // general needs its attribute
        pick(u"userRoleDropdownButton"_s, u"緊急用アカウント"_s);
        QVERIFY(done->isEnabled());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(errorShown(), std::optional(ErrorDialogType::error));
        QCOMPARE(_server.calls.filter(u"link"_s), QStringList());
        closeError();
        QVERIFY(_rig->shown<hv::EditingAccountPage>());
        QCOMPARE(_rig->shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"緊急用アカウント"_s);
    }

    // A system administrator: role and attribute fixed, the attribute shown as "-".
    void editingTheAdministrator()
    {
        auto *dialog = hv::EditingAccountPage::create(_rig->container(), user(u"a"_s, u"heli_system_admin"_s));
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QTRY_COMPARE(dialog->findChild<QComboBox *>(u"userRoleDropdownButton"_s)->currentText(), u"システム管理者"_s);
        QTRY_VERIFY(_rig->shown<QComboBox>(u"accountAttributeDropdownButton"_s));
        QVERIFY(!_rig->shown<QComboBox>(u"userRoleDropdownButton"_s)->isEnabled());
        auto *attribute = _rig->shown<QComboBox>(u"accountAttributeDropdownButton"_s);
        QVERIFY(!attribute->isEnabled());
        // Index -1 means no entry is chosen, and that is when a QComboBox draws its placeholder
        // text.
        QCOMPARE(attribute->currentIndex(), -1);
        QCOMPARE(attribute->placeholderText(), u"-"_s);
    }

    // Masked with "•" behind a crossed-out eye; shown, still out of input prediction.
    void passwordBoxes()
    {
        auto *dialog = hv::AddAccountPage::create(_rig->container());
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *box = _rig->shown<QLineEdit>(u"password1TextField"_s);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        const auto *limit = qobject_cast<const hv::CodePointLimitValidator *>(box->validator());
        QVERIFY(limit);
        QCOMPARE(limit->limit(), 32);
        // 8226 is the decimal form of U+2022, the bullet.
        QVERIFY(box->styleSheet().contains(u"lineedit-password-character: 8226"_s));
        box->findChild<QAction *>(u"passwordMaskAction"_s)->trigger();
        QCOMPARE(box->echoMode(), QLineEdit::Normal);
        QVERIFY(box->inputMethodHints().testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
        QCOMPARE(_rig->shown<QLineEdit>(u"password2TextField"_s)->echoMode(), QLineEdit::Password);
        type(u"password1TextField"_s, u"a-b c"_s); // each refused character leaves the box as it was
        QCOMPARE(box->text(), u"abc"_s);
    }

    // The open role list shows the chosen role in its row: the row is not left blank.
    void theRolePopupShowsTheChosenRole()
    {
        auto *dialog = hv::AddAccountPage::create(_rig->container());
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        pick(u"userRoleDropdownButton"_s, u"一般"_s);
        auto *box = _rig->shown<QComboBox>(u"userRoleDropdownButton"_s);
        box->showPopup();
        QAbstractItemView *list = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        // visualRect is in viewport coordinates, hence the grab on the viewport. Taking 3 pixels
        // off each side keeps the row's edges out of the count.
        const QRect row = list->visualRect(list->model()->index(box->currentIndex(), 0)).adjusted(3, 3, -3, -3);
        const QImage image = list->viewport()->grab(row).toImage();
        // A blank row has its background and perhaps one more colour; text with smoothed edges
        // adds many. So more than 2 distinct colours is taken as text being drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
            }
        }
        // Before the check, because a failing QVERIFY2 returns at once and would leave the popup
        // open.
        box->hidePopup();
        QVERIFY2(colours.size() > 2, "the chosen row is blank");
    }

    // Removing the user after its link fails: the dialog that says so, then closed as deleted; for a role
    // without link the generic dialog, the confirmation open.
    void deletionFailures_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<ErrorDialogType>("shown");
        QTest::addColumn<bool>("closes");
        // A general account has lost its link by the time the user's removal fails, so there is no
        // way back to the state before and the dialog closes. The data administrator had no link
        // to lose, so the confirmation stays for another try.
        QTest::newRow("general") << u"heli_general"_s << ErrorDialogType::deleteAccountWithLink << true;
        QTest::newRow("data admin") << u"heli_data_admin"_s << ErrorDialogType::error << false;
    }
    void deletionFailures()
    {
        QFETCH(QString, role);
        QFETCH(ErrorDialogType, shown);
        QFETCH(bool, closes);
        _server.failing = {u"deleteUser"_s};
        auto *page = new hv::DeleteAccountPage(_rig->container(), user(u"u1"_s, role));
        const hv::RouteHandle route = _rig->navigator().open(page, hv::RouteOptions::dialog().withDismissable(false));
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QCOMPARE(_rig->shown<QLabel>(u"userRole"_s)->text(), hv::label(hv::userRoleFrom(role)).toString());
        QCOMPARE(_rig->shown<QLabel>(u"accountAttributeText"_s)->text(), u"-"_s);
        QVERIFY(_rig->click(u"applyButton"_s));
        QTRY_COMPARE(errorShown(), std::optional(shown));
        closeError();
        QTRY_COMPARE(!route.isOpen(), closes);
        // The one DELETE is the whole traffic: no retry, and no separate request for the link.
        QCOMPARE(_server.calls, QStringList{u"DELETE user u1"_s});
    }

    // A deletion dialog that closed while its request ran (its screen replaced) leaves the reply to nobody:
    // the deletion dialog opened after it neither closes nor shows the overlay or an error when that reply,
    // a success or a failure, comes.
    void aLateDeletionReplyLeavesANewerDialogOpen_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("deleted") << false;
        QTest::newRow("failed") << true;
    }
    void aLateDeletionReplyLeavesANewerDialogOpen()
    {
        QFETCH(bool, fails);
        if (fails) {
            _server.failing = {u"deleteUser"_s};
        }
        // The gate holds the reply back, so the first dialog can be closed while its request is
        // open. A failure is set beforehand and comes out when the gate opens.
        const auto gate = std::make_shared<hv::test::Gate>();
        _server.gates[u"deleteUser"_s] = gate;
        const auto options = hv::RouteOptions::dialog().withDismissable(false);
        // Taken before the first dialog opens, so the later counts hold whatever the rig keeps
        // beneath: back to routes after the close, routes + 1 with the second dialog.
        const qsizetype routes = _rig->navigator().stack().routes().size();
        const hv::RouteHandle first =
            _rig->navigator().open(new hv::DeleteAccountPage(_rig->container(), user(u"u1"_s, u"heli_cs"_s)), options);
        QVERIFY(_rig->click(u"applyButton"_s));
        // The overlay shows that the request is running; closing earlier would not test a late
        // reply.
        QTRY_VERIFY(_rig->shown<QWidget>(u"fullScreenProgressIndicator"_s));
        QVERIFY(_rig->navigator().close(first));
        QTRY_COMPARE(_rig->navigator().stack().routes().size(), routes);
        QTest::qWait(0);

        auto *second = new hv::DeleteAccountPage(_rig->container(), user(u"u2"_s, u"heli_cs"_s));
        const hv::RouteHandle route = _rig->navigator().open(second, options);
        QVERIFY(QTest::qWaitForWindowExposed(second));
        gate->open();
        // Nothing is expected to happen, so there is no condition to wait for, and a fixed 50 ms
        // gives the reply time to arrive.
        QTest::qWait(50);
        QCOMPARE(_server.calls, QStringList{u"DELETE user u1"_s});
        QVERIFY(route.isOpen());
        QCOMPARE(_rig->navigator().stack().routes().size(), routes + 1);
        QVERIFY(!_rig->shown<QWidget>(u"fullScreenProgressIndicator"_s));
        QCOMPARE(errorShown(), std::nullopt);
    }
};

// Widgets need a QApplication, which this macro creates and the guiless one does not.
QTEST_MAIN(TestAccountPage)
#include "tst_account_page.moc"
