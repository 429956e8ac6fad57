// The whole program in this process against the development server, signed in as the system administrator:
// the extended menu leads to the base list, where a base is registered, changed and deleted through the
// widgets, and base 1 is refused; a 401 to the list's request ends the session on the login screen.
#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "dev_server.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_connectivity_source.h"
#include "ui/app_start.h"
#include "ui/common/admin/admin_list_view.h"
#include "ui/common/elided_label.h"
#include "ui/common/gradient_button.h"
#include "ui/common/menu/main_menu_item.h"
#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/navigator.h"
#include "ui/root_page.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;

namespace {

// Limit for a single wait. A condition that comes true earlier ends the wait at once, so a passing
// run does not get slower with a larger value.
constexpr int kLimitMs = 30000;
// Used as a prefix, both to filter the log and to aim the fault rule, so it also covers paths with
// an ID behind it, such as /heli/api/v1/locations/7.
const QByteArray kLocations = "/heli/api/v1/locations";

} // namespace

// Each test function gets a fixture, server and window of its own from init(), so bases registered
// or fault rules added in one do not reach the other.
class TestLocationFlow final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<hv::dev::DevServer> _server;
    std::unique_ptr<QWidget> _window; // stands in for the runner's window

    // Finds by object name among the visible widgets only, as a page that is hidden but not yet
    // deleted may still be a child of the window. Null means not shown, which the waits use in
    // both directions.
    QWidget *shown(const QString &name) const
    {
        for (QWidget *widget : _window->findChildren<QWidget *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // The same search narrowed to one widget class, for callers that need its members. Without a
    // name it gives the first visible widget of that class, which is how the list view is found.
    template <class T>
    T *shownOf(const QString &name = {}) const
    {
        for (T *widget : _window->findChildren<T *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    hv::Navigator *navigator() const { return _window->findChild<hv::Navigator *>(); }
    QWidget *top() const { return navigator()->widgetOf(navigator()->stack().top()); }

    // The text is inserted at the cursor and what the field holds is kept. The change of the
    // flight speed below relies on this.
    static void type(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
    void click(QWidget *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Searches beneath the given page and not in the whole window, so a button of the same name on
    // another open page is not hit. The null check comes first because the page may not be shown.
    void clickIn(QWidget *inside, const QString &name)
    {
        QVERIFY(inside);
        click(inside->findChild<QAbstractButton *>(name));
    }
    // The row button with that label in the row whose name cell reads `name`.
    QAbstractButton *rowButton(const QString &name, const QString &label) const
    {
        for (auto *cell : _window->findChildren<hv::ElidedLabel *>()) {
            // Matches the visible text of the name cell and then searches its parent, which has to
            // be the widget of that single row. If two bases had the same name, the first with
            // such a button would win, so the test registers one with a name of its own.
            if (cell->isVisible() && cell->objectName().startsWith(u"locationName"_s) && cell->text() == name) {
                for (auto *button : cell->parentWidget()->findChildren<QAbstractButton *>()) {
                    if (button->text() == label) {
                        return button;
                    }
                }
            }
        }
        return nullptr;
    }
    // The text of the shown cell of that name; "<none>" while the list loads.
    QString cellText(const QString &name) const
    {
        // Takes the full object name, for a list cell with its row number, such as flightSpeed6.
        // It serves labels outside the list too, like the attribute name on the error page. The
        // placeholder text lets a retried comparison go on while there is no cell.
        const auto *cell = shownOf<hv::ElidedLabel>(name);
        return cell ? cell->text() : u"<none>"_s;
    }
    // The row counts as present only with its edit button, so the same name shown elsewhere, as on
    // the delete page, is not taken for a row.
    bool listShows(const QString &name) const { return rowButton(name, u"編集"_s) != nullptr; }

    // "METHOD path status" of the base requests since `from`.
    QStringList baseRequests(qsizetype from) const
    {
        // Starts at an index into the server's log, which keeps the requests in order of arrival,
        // so a test can check just the part its own steps caused.
        QStringList lines;
        const auto &requests = _server->requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            const hv::dev::LoggedRequest &request = requests.at(i);
            if (request.path.startsWith(kLocations)) {
                lines << u"%1 %2 %3"_s.arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path))
                             .arg(request.status);
            }
        }
        return lines;
    }

    // Ends on the map with the set-up page gone. The steps depend on each other: the set-up
    // follows a successful login, and its button is pressed only once the check image is shown.
    void signInAsTheAdministrator()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        QWidget *page = shown(u"loginPage"_s);
        const std::pair<const char *, QString> inputs[] = {
            {"companyIdKey", u"demo"_s}, {"userIdKey", u"demo-admin"_s}, {"passwordKey", u"admin-pass"_s}};
        for (const auto &[key, text] : inputs) {
            auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(key));
            QVERIFY(edit);
            edit->clear();
            type(edit, text);
        }
        click(page->findChild<QAbstractButton *>(u"loginButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"finishedCheckImage"_s), kLimitMs);
        clickIn(shown(u"SetupLocalDbPage"_s), u"actionButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapPage"_s) && !shown(u"SetupLocalDbPage"_s), kLimitMs);
    }

    // Returns right after the click on the entry, without waiting for the list, because one of the
    // tests expects the login screen in its place. The caller waits for what it expects.
    void openTheBaseListThroughTheMenu()
    {
        click(shown(u"openExtendedMenu"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"mapExtendedMenu"_s), kLimitMs);
        const auto *menu = qobject_cast<hv::MapExtendedMenu *>(shown(u"mapExtendedMenu"_s));
        QVERIFY(menu);
        const auto entry =
            std::find_if(menu->entries().cbegin(), menu->entries().cend(),
                         [](const hv::MenuEntryButton *button) { return button->text() == u"拠点管理"_s; });
        QVERIFY(entry != menu->entries().cend());
        click(*entry);
    }

private slots:
    // The order matters: the server must be running before its origins are known, the application
    // needs those origins before it starts, and the window must be there when startApp hands over
    // the root view. The layout then makes that view a child of the window.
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
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    // Takes things down in the reverse order of init(), so that no widget outlives the server or
    // the fixture it was started with.
    void cleanup()
    {
        _window.reset();
        _server.reset();
        _app.reset();
    }

    void aBaseIsRegisteredChangedRefusedAndDeleted()
    {
        signInAsTheAdministrator();
        openTheBaseListThroughTheMenu();
        QTRY_VERIFY_WITH_TIMEOUT(listShows(u"甲府市消防署"_s), kLimitMs);
        // Opening the list from the menu does not stack a page on the map: the navigator still
        // holds a single route.
        QCOMPARE(navigator()->stack().routes().size(), 1);
        const auto items = _window->findChildren<hv::MainMenuItem *>();
        // The main menu must mark the entry of the open list as the current one.
        QVERIFY(std::any_of(items.cbegin(), items.cend(), [](const hv::MainMenuItem *item) {
            return item->isVisible() && item->isCurrent() && item->text() == u"拠点管理"_s;
        }));
        const qsizetype from = _server->requests().size();

        // Register.
        click(shownOf<hv::AdminListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addModifyLocationPage"_s), kLimitMs);
        auto *prefecture = shownOf<QComboBox>(u"prefectureDropdown"_s);
        // The box can be shown before it has its prefectures. Searching it while empty would give
        // -1 and fail the check below.
        QTRY_VERIFY_WITH_TIMEOUT(prefecture->count() > 0, kLimitMs);
        type(shown(u"locationNameInput"_s), u"新宿臨時拠点"_s);
        const int tokyo = prefecture->findText(u"東京都"_s);
        QVERIFY(tokyo >= 0);
        prefecture->setCurrentIndex(tokyo);
        // Setting the index by code does not emit activated, so the signal a user's choice would
        // cause is sent here.
        emit prefecture->activated(tokyo);
        type(shown(u"baseHospitalNameInput"_s), u"新宿病院"_s);
        // The position goes in as separate degrees, minutes and seconds: 35, 41, 22 and 139, 42,
        // 1. The list joins them and pads the last part to two digits, so the single 1 has to come
        // back as 01秒.
        const std::pair<const char *, QString> numbers[] = {
            {"latitudeDegInput", u"35"_s},        {"latitudeMinInput", u"41"_s},      {"latitudeSecInput", u"22"_s},
            {"longitudeDegInput", u"139"_s},      {"longitudeMinInput", u"42"_s},     {"longitudeSecInput", u"1"_s},
            {"managementCodeMajorInput", u"S"_s}, {"managementCodeSubInput", u"K"_s}, {"flightSpeedInput", u"130"_s}};
        for (const auto &[key, text] : numbers) {
            type(shown(QString::fromLatin1(key)), text);
        }
        clickIn(shown(u"addModifyLocationPage"_s), u"doneButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addModifyLocationPage"_s) && listShows(u"新宿臨時拠点"_s), kLimitMs);
        QCOMPARE(navigator()->stack().routes().size(), 1);
        // The new base is expected on the last row. Rows count from zero, so with seven rows its
        // cells would end in 6. The number is kept for the cell checked after the change.
        const int row = shownOf<hv::AdminListView>()->rowCount() - 1;
        QCOMPARE(cellText(u"prefectureName%1"_s.arg(row)), u"東京都"_s);
        QCOMPARE(cellText(u"latitudeDmslongitudeDms%1"_s.arg(row)), u"35度41分22秒\n139度42分01秒"_s);

        // Change it.
        click(rowButton(u"新宿臨時拠点"_s, u"編集"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addModifyLocationPage"_s), kLimitMs);
        QCOMPARE(qobject_cast<QLineEdit *>(shown(u"flightSpeedInput"_s))->text(), u"130"_s);
        // Typed behind the 130 already in the field, which gives 1305. The list showing that
        // number proves both that the form was filled with the stored value and that the change
        // was saved.
        type(shown(u"flightSpeedInput"_s), u"5"_s);
        clickIn(shown(u"addModifyLocationPage"_s), u"doneButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addModifyLocationPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(cellText(u"flightSpeed%1"_s.arg(row)), u"1305"_s, kLimitMs);

        // Base 1 is the base of an account attribute.
        click(rowButton(u"八王子市消防署"_s, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationErrorPage"_s), kLimitMs);
        QCOMPARE(cellText(u"accountAttributeName"_s), u"多摩本部"_s);
        clickIn(shown(u"deleteLocationErrorPage"_s), u"closeButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationErrorPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"cancelButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationPage"_s), kLimitMs);

        // Delete the new base.
        QTRY_VERIFY_WITH_TIMEOUT(rowButton(u"新宿臨時拠点"_s, u"削除"_s), kLimitMs);
        click(rowButton(u"新宿臨時拠点"_s, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationPage"_s) && !listShows(u"新宿臨時拠点"_s), kLimitMs);
        // Eight is four actions, each followed by one reload of the list: register, change,
        // refused deletion and deletion. The DELETE with the ID 7 is the base registered above.
        // The count is awaited because the last reload may still be under way when the row is
        // gone.
        QTRY_COMPARE_WITH_TIMEOUT(baseRequests(from).size(), 8, kLimitMs);
        QCOMPARE(baseRequests(from),
                 (QStringList{u"POST /heli/api/v1/locations 200"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"PATCH /heli/api/v1/locations 200"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"DELETE /heli/api/v1/locations/1 409"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"DELETE /heli/api/v1/locations/7 200"_s, u"GET /heli/api/v1/locations 200"_s}));
        QCOMPARE(navigator()->stack().routes().size(), 1);
    }

    void aRefusedTokenOnTheListLeadsToTheLoginScreen()
    {
        signInAsTheAdministrator();
        // Added after the sign-in, so that no request made during it can use up the rule, and
        // before the list is opened. It answers one GET only.
        hv::dev::FaultRule rule;
        rule.method = "GET";
        rule.pathPrefix = kLocations;
        rule.status = 401;
        rule.times = 1;
        _server->faults().add(rule);
        openTheBaseListThroughTheMenu();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        // The login screen must be the only route left, so there is no way back to a page of the
        // ended session.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->stack().routes().size(), 1, kLimitMs);
        // Neither the list nor an error dialog may remain: an expired session is answered by the
        // login screen alone.
        QVERIFY(!shown(u"locationPage"_s));
        QVERIFY(!shown(u"errorDialog"_s));
    }
};

QTEST_MAIN(TestLocationFlow)
#include "tst_location_flow.moc"
