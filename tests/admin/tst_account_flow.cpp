// The whole program in this process against the development server, signed in as the system administrator:
// the extended menu leads to the account list, where an account is registered with a role and an attribute,
// signs in with its password, is changed to a role without attribute and deleted, and a refused change shows
// the error dialog. Pictures of each screen are kept to look at.
#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "dev_server.h"
#include "model/repository/auth_repository.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_connectivity_source.h"
#include "ui/app_start.h"
#include "ui/common/admin/admin_list_view.h"
#include "ui/common/elided_label.h"
#include "ui/common/gradient_button.h"
#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/navigator.h"
#include "ui/root_page.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;

namespace {

// Upper bound for one polling wait, not a fixed delay: the QTRY macros go on as soon as their
// condition holds, so the half minute is spent only when something fails.
constexpr int kLimitMs = 30000;
// The characters +, %, & and = have a meaning of their own in URL and form encoding. A password
// that was encoded wrongly on its way would no longer match at the sign-in below.
const QString kPassword = u"Ab1+%&=x"_s;

} // namespace

// The members are declared in the order they are set up: application fixture, server, window. The
// window's widgets use the other two, so it must be the first to go, which cleanup() does
// explicitly.
class TestAccountFlow final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<hv::dev::DevServer> _server;
    std::unique_ptr<QWidget> _window; // stands in for the runner's window

    // Gives the first visible match or null; the default null name matches any object name.
    // Visible means shown along with its ancestors, so a page covered by another one still counts.
    // That is why waits for a page often also ask that the previous one is gone.
    template <class T = QWidget>
    T *shown(const QString &name = {}) const
    {
        for (T *widget : _window->findChildren<T *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // Sends each character as the text of a key event with no real key code, so the result does
    // not depend on a keyboard layout. Text goes in at the cursor and replaces nothing; a caller
    // that needs an empty field clears it first.
    static void type(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
    // A click on a disabled button would have no effect and show up only as a later wait running
    // into its limit. The checks report it here, where the cause is.
    static void click(QWidget *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Selects by label, since findText gives -1 for a missing item. setCurrentIndex does not emit
    // activated, which Qt keeps for a choice made by the user, so the signal is emitted by hand
    // for code that listens to it.
    static void pick(QComboBox *box, const QString &item)
    {
        QVERIFY(box);
        const int index = box->findText(item);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Saves the whole window under the screenshot directory; picture(u"list"_s) writes
    // account_list.png. Popups are windows of their own and are not in it.
    void picture(const QString &name) const
    {
        _window->grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/account_"_s + name + u".png"_s);
    }
    // The row button with that label in the row whose user ID reads `userId`.
    QAbstractButton *rowButton(const QString &userId, const QString &label) const
    {
        for (auto *cell : _window->findChildren<hv::ElidedLabel *>()) {
            // The cells of a column are named by column and row, such as userId3. The row is found
            // by its text, so a test need not know its position. The cell's parent must be the
            // widget of that one row, or a button of another row could be returned. Null means
            // either no such row or a row without that button.
            if (cell->isVisible() && cell->objectName().startsWith(u"userId"_s) && cell->text() == userId) {
                for (auto *button : cell->parentWidget()->findChildren<QAbstractButton *>()) {
                    if (button->text() == label) {
                        return button;
                    }
                }
            }
        }
        return nullptr;
    }
    // The cell of that column in the row of `userId`; "<none>" without such a row.
    QString cellOf(const QString &userId, const QString &column) const
    {
        for (auto *cell : _window->findChildren<hv::ElidedLabel *>()) {
            if (cell->isVisible() && cell->objectName().startsWith(u"userId"_s) && cell->text() == userId) {
                // Drops the six letters of "userId" to keep the row's suffix: "userId3" leaves
                // "3", and the column "role" then leads to the cell "role3".
                const QString row = cell->objectName().mid(6);
                const auto *other = cell->parentWidget()->findChild<hv::ElidedLabel *>(column + row);
                return other ? other->text() : u"<none>"_s;
            }
        }
        return u"<none>"_s;
    }
    // "METHOD path status" of the account requests since `from`.
    QStringList accountRequests(qsizetype from) const
    {
        // Filters the server's log from an index taken earlier. The match on "/v1/user" also takes
        // in "/v1/users", and "/v1/account/" the attribute links, so both the account and its link
        // are followed in the order they were logged.
        QStringList lines;
        const auto &requests = _server->requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            const hv::dev::LoggedRequest &r = requests.at(i);
            if (r.path.contains("/v1/user") || r.path.contains("/v1/account/")) {
                lines << u"%1 %2 %3"_s.arg(QString::fromLatin1(r.method), QString::fromLatin1(r.path)).arg(r.status);
            }
        }
        return lines;
    }

    // Goes from the login page through the set-up page to the map. The object names in the table
    // must match those of the login form, and the account must be one the development server
    // knows.
    void signInAsTheAdministrator()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        QWidget *page = shown(u"loginPage"_s);
        const std::pair<const char *, QString> inputs[] = {
            {"companyIdKey", u"demo"_s}, {"userIdKey", u"demo-admin"_s}, {"passwordKey", u"admin-pass"_s}};
        for (const auto &[key, text] : inputs) {
            auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(key));
            QVERIFY(edit);
            // type() only inserts, so text already in the field would otherwise become part of the
            // credentials.
            edit->clear();
            type(edit, text);
        }
        click(page->findChild<QAbstractButton *>(u"loginButtonKey"_s));
        // The check image marks the end of the set-up, which must be reached before the page's
        // action button is used.
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"finishedCheckImage"_s), kLimitMs);
        click(shown(u"SetupLocalDbPage"_s)->findChild<QAbstractButton *>(u"actionButton"_s));
        // The map may already count as visible while the set-up page lies over it, so the page
        // must also be gone before the map is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapPage"_s) && !shown(u"SetupLocalDbPage"_s), kLimitMs);
    }

    // Finds the menu entry by its label, so a change in the order of the entries does not matter.
    // It returns only once the administrator's own row has its edit button, which means that the
    // list has loaded.
    void openTheAccountListThroughTheMenu()
    {
        click(shown(u"openExtendedMenu"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapExtendedMenu"_s), kLimitMs);
        const auto *menu = qobject_cast<hv::MapExtendedMenu *>(shown(u"mapExtendedMenu"_s));
        QVERIFY(menu);
        const auto entry =
            std::find_if(menu->entries().cbegin(), menu->entries().cend(),
                         [](const hv::MenuEntryButton *button) { return button->text() == u"アカウント管理"_s; });
        QVERIFY(entry != menu->entries().cend());
        click(*entry);
        QTRY_VERIFY_WITH_TIMEOUT(rowButton(u"demo-admin"_s, u"編集"_s), kLimitMs);
    }

private slots:
    // Runs before each test function. The server starts on port 0, for which the system picks a
    // free port, so its origins can be read only after start() and are then handed to the
    // application. The window must exist before startApp, whose callback puts the root view into
    // it.
    void init()
    {
        _app.emplace(hv::test::AppFixture::Options{.install = false});
        _server = std::make_unique<hv::dev::DevServer>();
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 5}));
        _app->useServers(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _window = std::make_unique<QWidget>();
        _window->resize(1920, 1080);
        hv::StartUpPlatform platform{_app->secureStore(), _app->directories(),
                                     [] { return std::make_unique<hv::test::FakeConnectivitySource>(); }};
        awaitTask(hv::startApp(
            [this](QWidget *rootView) {
                auto *layout = new QVBoxLayout(_window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(rootView);
            },
            std::move(platform)));
        _window->show();
        // Keyboard focus needs an active window, and the steps that follow type into fields.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    // Runs after each test function, even a failed one, and undoes init() in reverse: the widgets
    // go while the server and the fixture they work with still exist.
    void cleanup()
    {
        _window.reset();
        _server.reset();
        _app.reset();
    }

    // One account is followed through its whole life, so the blocks build on one another and
    // cannot be reordered. Each leaves the list showing for the next, and the request log at the
    // end covers them all.
    void anAccountIsRegisteredChangedAndDeleted()
    {
        signInAsTheAdministrator();
        openTheAccountListThroughTheMenu();
        QCOMPARE(cellOf(u"demo-emergency"_s, u"role"_s), u"緊急用アカウント"_s);
        QCOMPARE(cellOf(u"demo-legacy"_s, u"role"_s), u"一般"_s);
        QVERIFY(rowButton(u"demo-legacy"_s, u"削除"_s));
        // The administrator cannot delete the account in use: its row has an edit button, as
        // checked on opening the list, but no delete button.
        QVERIFY(!rowButton(u"demo-admin"_s, u"削除"_s));
        picture(u"list"_s);
        // Taken after the list has loaded, so the requests of the sign-in and of the first load
        // stay out of the count at the end.
        const qsizetype from = _server->requests().size();

        // Register a general account with the first attribute.
        click(shown<hv::AdminListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addAccountPage"_s), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown<QComboBox>(u"accountAttributeDropdownButton"_s), kLimitMs);
        type(shown(u"userIdTextField"_s), u"ops+1@demo"_s);
        type(shown(u"password1TextField"_s), kPassword);
        type(shown(u"password2TextField"_s), kPassword);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"一般"_s);
        auto *attributes = shown<QComboBox>(u"accountAttributeDropdownButton"_s);
        // The label is read from the form instead of being written here, and compared later with
        // the list's cell. The test therefore holds whatever attribute comes first.
        const QString attribute = attributes->itemText(0);
        pick(attributes, attribute);
        picture(u"add_form"_s);
        // An open popup is a separate window that picture() would miss, so the window of the box's
        // view is grabbed itself. It is hidden again before the next click.
        for (auto *box : {shown<QComboBox>(u"userRoleDropdownButton"_s), attributes}) {
            box->showPopup();
            box->view()->window()->grab().save(QStringLiteral(HV_SCREENSHOTS) + u"/account_add_"_s + box->objectName() +
                                               u".png"_s);
            box->hidePopup();
        }
        click(shown(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addAccountPage"_s) && rowButton(u"ops+1@demo"_s, u"編集"_s), kLimitMs);
        // Retried, unlike the role below: the attributes come with a request of their own after
        // the one for the users, so the row can be there before its attribute is.
        QTRY_COMPARE_WITH_TIMEOUT(cellOf(u"ops+1@demo"_s, u"attributeName"_s), attribute, kLimitMs);
        QCOMPARE(cellOf(u"ops+1@demo"_s, u"role"_s), u"一般"_s);

        // The password arrived as typed: the account signs in with it, directly (a second session through the
        // program would replace the administrator's).
        auto *root = _window->findChild<hv::RootPage *>();
        const std::shared_ptr<hv::AuthRepository> auth = root->container().read(hv::authRepositoryProvider);
        // This sign-in adds no line to accountRequests(), so it does not disturb the count of
        // twelve.
        QVERIFY(awaitTask(auth->postAuth(u"demo"_s, u"ops+1@demo"_s, kPassword)).isSuccess());

        // To emergency: the link goes.
        click(rowButton(u"ops+1@demo"_s, u"編集"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        // Waits until the form shows the stored role. A role picked earlier could be overwritten
        // when the form is filled.
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"一般"_s, kLimitMs);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"緊急用アカウント"_s);
        picture(u"edit_form"_s);
        click(shown(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);
        // A dash is how the list shows an account without an attribute.
        QTRY_COMPARE_WITH_TIMEOUT(cellOf(u"ops+1@demo"_s, u"attributeName"_s), u"-"_s, kLimitMs);
        QCOMPARE(cellOf(u"ops+1@demo"_s, u"role"_s), u"緊急用アカウント"_s);

        // A refused change: the error dialog, the form open.
        hv::dev::FaultRule refused;
        refused.method = "PATCH";
        refused.pathPrefix = "/account/api/heli/company/v1/user";
        refused.status = 200;
        refused.body = R"({"success": false})";
        refused.times = 1;
        _server->faults().add(refused);
        click(rowButton(u"ops+1@demo"_s, u"編集"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"緊急用アカウント"_s,
                                  kLimitMs);
        pick(shown<QComboBox>(u"userRoleDropdownButton"_s), u"データ管理者"_s);
        click(shown(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"errorDialog"_s), kLimitMs);
        picture(u"refused_change"_s);
        click(shown(u"errorDialog"_s)->findChild<QAbstractButton *>(u"closeButton"_s));
        QVERIFY(shown(u"editingAccountPage"_s));
        // Cancelling sends nothing and does not reload the list: in the log below the refused
        // PATCH is followed directly by the DELETE, although the administrator's form is opened
        // and cancelled in between as well.
        click(shown(u"editingAccountPage"_s)->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);

        // The administrator: role and attribute fixed.
        click(rowButton(u"demo-admin"_s, u"編集"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"editingAccountPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown<QComboBox>(u"userRoleDropdownButton"_s)->currentText(), u"システム管理者"_s,
                                  kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown<QComboBox>(u"accountAttributeDropdownButton"_s), kLimitMs);
        QVERIFY(!shown<QComboBox>(u"userRoleDropdownButton"_s)->isEnabled());
        QVERIFY(!shown<QComboBox>(u"accountAttributeDropdownButton"_s)->isEnabled());
        picture(u"edit_administrator"_s);
        click(shown(u"editingAccountPage"_s)->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"editingAccountPage"_s), kLimitMs);

        // Delete it.
        click(rowButton(u"ops+1@demo"_s, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteAccountPage"_s), kLimitMs);
        picture(u"delete"_s);
        // Looked up inside the page, because the account form uses the same name for its button.
        click(shown(u"deleteAccountPage"_s)->findChild<QAbstractButton *>(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteAccountPage"_s) && !rowButton(u"ops+1@demo"_s, u"編集"_s), kLimitMs);

        // Twelve is four for registering (POST, PUT, two GETs), four for the change of role
        // (PATCH, PUT, two GETs), one for the refused PATCH, which no PUT or reload follows, and
        // three for deleting (DELETE, two GETs). The count is awaited first, since the row can
        // vanish before the last GET is logged.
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
        // The pages opened along the way have left the navigator, and only the route of the list
        // remains.
        QCOMPARE(navigator()->stack().routes().size(), 1);
    }

private:
    hv::Navigator *navigator() const { return _window->findChild<hv::Navigator *>(); }
};

// The test shows widgets, so it needs the main function that creates a QApplication.
QTEST_MAIN(TestAccountFlow)
#include "tst_account_flow.moc"
