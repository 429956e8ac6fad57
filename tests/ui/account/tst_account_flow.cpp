// The whole program in this process against the development server, signed in as the system administrator:
// the extended menu leads to the account list, where an account is registered with a role and an attribute,
// signs in with its password, is changed to a role without attribute and deleted, and a refused change shows
// the error dialog. Pictures of each screen are kept to look at.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "support/program_rig.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"

using namespace Qt::StringLiterals;
using hv::test::ProgramRig;

namespace {

constexpr int kLimitMs = ProgramRig::kLimitMs;
// The characters +, %, & and = have a meaning of their own in URLs and form bodies, so a password
// sent without proper encoding would arrive changed and fail the sign-in below.
const QString kPassword = u"Ab1+%&=x"_s;

} // namespace

// Drives the program through ProgramRig as a user would, finding widgets by object name and table
// rows by their userId. Replies arrive through the event loop, so each step waits for the screen
// or cell it leads to before the next one acts.
class TestAccountFlow final : public QObject
{
    Q_OBJECT

private:
    // Exists only between init() and cleanup(), so each test function has a program of its own and
    // the helpers below need no check.
    std::optional<ProgramRig> _program;

    // Gives null while no such widget is shown; the waits below use that both for a page to appear
    // and for it to go.
    template <class T = QWidget>
    T *shown(const QString &name = {}) const
    {
        return _program->shown<T>(name);
    }
    static void type(QWidget *edit, const QString &text) { ProgramRig::type(edit, text); }
    static void click(QWidget *button) { ProgramRig::click(button); }
    static void pick(QComboBox *box, const QString &item) { ProgramRig::pick(box, item); }
    // picture("list") writes account_list.png into the screenshot folder. No check depends on the
    // file.
    void picture(const QString &name) const
    {
        _program->window().grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/account_"_s + name + u".png"_s);
    }
    void clickRowButton(const QString &userId, const QString &label) const
    {
        _program->clickRowButton(u"userId"_s, userId, label);
    }
    bool hasRowButton(const QString &userId, const QString &label) const
    {
        return _program->hasRowButton(u"userId"_s, userId, label);
    }
    QString cellOf(const QString &userId, const QString &column) const
    {
        return _program->cellOf(u"userId"_s, userId, column);
    }
    // "METHOD path status" of the account requests since `from`.
    QStringList accountRequests(qsizetype from) const
    {
        // "/v1/user" also matches "/v1/users", and "/v1/account/" takes in the attribute links.
        return _program->requests(from, [](const hv::dev::LoggedRequest &r) {
            return r.path.contains("/v1/user") || r.path.contains("/v1/account/");
        });
    }

    void openTheAccountListThroughTheMenu()
    {
        _program->openFromExtendedMenu(u"アカウント管理"_s);
        // A row with its edit button proves that the accounts have loaded, not just that the page
        // has opened.
        QTRY_VERIFY_WITH_TIMEOUT(hasRowButton(u"demo-admin"_s, u"編集"_s), kLimitMs);
    }

private slots:
    void init()
    {
        _program.emplace();
        QVERIFY(_program->started());
    }

    void cleanup() { _program.reset(); }

    // One account is followed from registration to deletion, so each step needs the state left by
    // the one before. The requests are compared at the end as a single list, which also catches a
    // reload too many.
    void anAccountIsRegisteredChangedAndDeleted()
    {
        _program->signInAsTheAdministrator();
        openTheAccountListThroughTheMenu();
        QCOMPARE(cellOf(u"demo-emergency"_s, u"role"_s), u"緊急用アカウント"_s);
        QCOMPARE(cellOf(u"demo-legacy"_s, u"role"_s), u"一般"_s);
        QVERIFY(hasRowButton(u"demo-legacy"_s, u"削除"_s));
        QVERIFY(!hasRowButton(u"demo-admin"_s, u"削除"_s));
        picture(u"list"_s);
        // Counting starts here, so the list compared at the end leaves out the sign-in and the
        // first loading of the accounts.
        const qsizetype from = _program->server().requests().size();

        // Register a general account with the first attribute.
        click(shown<hv::ManagementListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addAccountPage"_s), kLimitMs);
        // The attribute box gets a wait of its own, because the page being up does not prove that
        // the box is there, and the steps below use it unchecked.
        QTRY_VERIFY_WITH_TIMEOUT(shown<QComboBox>(u"accountAttributeDropdownButton"_s), kLimitMs);
        type(shown(u"userIdTextField"_s), u"ops+1@demo"_s);
        type(shown(u"password1TextField"_s), kPassword);
        type(shown(u"password2TextField"_s), kPassword);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"一般"_s);
        // Looked up after the role is picked, so the pointer is to the box that the form shows for
        // that role.
        auto *attributes = shown<QComboBox>(u"accountAttributeDropdownButton"_s);
        // The name is read from the box, so the test does not depend on which attributes the
        // server starts with; the list must show the same name later.
        const QString attribute = attributes->itemText(0);
        pick(attributes, attribute);
        picture(u"add_form"_s);
        for (auto *box : {shown<QComboBox>(u"userRoleDropdownButton"_s), attributes}) {
            // A popup is a window of its own and would be missing from a picture of the main
            // window, so the window of its view is grabbed.
            box->showPopup();
            box->view()->window()->grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/account_add_"_s + box->objectName() +
                                               u".png"_s);
            box->hidePopup();
        }
        click(shown(u"applyButton"_s));
        // Both must hold at once: the form has closed and the reloaded list has the new row.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addAccountPage"_s) && hasRowButton(u"ops+1@demo"_s, u"編集"_s), kLimitMs);
        // Accounts and attribute links come from two separate requests, so the row can be there
        // before its attribute is.
        QTRY_COMPARE_WITH_TIMEOUT(cellOf(u"ops+1@demo"_s, u"attributeName"_s), attribute, kLimitMs);
        QCOMPARE(cellOf(u"ops+1@demo"_s, u"role"_s), u"一般"_s);

        // The password arrived as typed: the account signs in with it, directly (a second session through the
        // program would replace the administrator's).
        QVERIFY(_program->signsIn(u"ops+1@demo"_s, kPassword));

        // To emergency: the link goes.
        clickRowButton(u"ops+1@demo"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        // The form has to show the present role before another is picked, or the pick could meet a
        // form that is still being filled.
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"一般"_s, kLimitMs);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"緊急用アカウント"_s);
        picture(u"edit_form"_s);
        click(shown(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);
        // A dash is what the list shows for an account without an attribute.
        QTRY_COMPARE_WITH_TIMEOUT(cellOf(u"ops+1@demo"_s, u"attributeName"_s), u"-"_s, kLimitMs);
        QCOMPARE(cellOf(u"ops+1@demo"_s, u"role"_s), u"緊急用アカウント"_s);

        // A refused change: the error dialog, the form open.
        hv::dev::FaultRule refused;
        // The refusal is in the body, under status 200, so the form must read the answer and not
        // only the status. The rule covers one PATCH; the earlier change has already gone through,
        // and the deletion uses another method.
        refused.method = "PATCH";
        refused.pathPrefix = "/account/api/heli/company/v1/user";
        refused.status = 200;
        refused.body = R"({"success": false})";
        refused.times = 1;
        _program->server().faults().add(refused);
        clickRowButton(u"ops+1@demo"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"緊急用アカウント"_s,
                                  kLimitMs);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"データ管理者"_s);
        click(shown(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"errorDialog"_s), kLimitMs);
        picture(u"refused_change"_s);
        // Searched inside the dialog, since the form behind it is still open with buttons of its
        // own.
        click(shown(u"errorDialog"_s)->findChild<QAbstractButton *>(u"closeButton"_s));
        QVERIFY(shown(u"editingAccountPage"_s));
        // Cancelling leaves the list as it was: in the requests below, the DELETE follows the
        // refused PATCH with no reload between them.
        click(shown(u"editingAccountPage"_s)->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);

        // The administrator: role and attribute fixed.
        clickRowButton(u"demo-admin"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"システム管理者"_s,
                                  kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown<QComboBox>(u"accountAttributeDropdownButton"_s), kLimitMs);
        // Disabled boxes still show their values, so the role could be checked above although it
        // cannot be changed.
        QVERIFY(!shown<QComboBox>(u"userRoleDropdownButton"_s)->isEnabled());
        QVERIFY(!shown<QComboBox>(u"accountAttributeDropdownButton"_s)->isEnabled());
        picture(u"edit_administrator"_s);
        click(shown(u"editingAccountPage"_s)->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);

        // Delete it.
        clickRowButton(u"ops+1@demo"_s, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteAccountPage"_s), kLimitMs);
        picture(u"delete"_s);
        click(shown(u"deleteAccountPage"_s)->findChild<QAbstractButton *>(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteAccountPage"_s) && !hasRowButton(u"ops+1@demo"_s, u"編集"_s), kLimitMs);

        // The row can disappear before the last reload request is logged, so the count is awaited
        // before the contents are compared. The twelve are four for the registration, four for the
        // change to emergency, one refused PATCH and three for the deletion; the administrator's
        // cancelled form adds none.
        QTRY_COMPARE_WITH_TIMEOUT(accountRequests(from).size(), 12, kLimitMs);
        QCOMPARE(
            accountRequests(from),
            (QStringList{
                u"POST /account/api/heli/company/v1/user 200"_s, u"PUT /heli/api/v1/account/account-attributes 200"_s,
                u"GET /account/api/heli/company/v1/users 200"_s, u"GET /heli/api/v1/account/account-attributes 200"_s,
                u"PATCH /account/api/heli/company/v1/user 200"_s, u"PUT /heli/api/v1/account/account-attributes 200"_s,
                u"GET /account/api/heli/company/v1/users 200"_s, u"GET /heli/api/v1/account/account-attributes 200"_s,
                u"PATCH /account/api/heli/company/v1/user 200"_s, u"DELETE /account/api/heli/company/v1/user 200"_s,
                u"GET /account/api/heli/company/v1/users 200"_s,
                u"GET /heli/api/v1/account/account-attributes 200"_s}));
        // A single route is left, so no form or dialog stayed open.
        QCOMPARE(_program->routes(), 1);
    }
};

QTEST_MAIN(TestAccountFlow)
#include "tst_account_flow.moc"
