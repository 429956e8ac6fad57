#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include "dev_server.h"
#include "model/repository/auth_repository.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/demo_accounts.h"
#include "support/fake_connectivity_source.h"
#include "support/management_list_rows.h"
#include "support/scripted_file_picker.h"
#include "ui/app_start.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/main_menu_item.h"
#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/navigator.h"
#include "ui/common/removable_chip.h"
#include "ui/root_page.h"

namespace hv::test {

// The whole program in this process, started as the runner starts it, against the development server in this
// process, in a 1920 x 1080 window standing in for the runner's. Widgets are found by their keys and driven
// as the user would; the helpers that check use QTest macros, so call them from test functions.
class ProgramRig final
{
public:
    static constexpr int kLimitMs = 30000;

    ProgramRig()
    {
        _app.emplace(AppFixture::Options{.install = false});
        _server = std::make_unique<dev::DevServer>();
        if (!_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 5})) {
            return;
        }
        AppFixture::useServers(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _window = std::make_unique<QWidget>();
        _window->resize(1920, 1080);
        StartUpPlatform platform{_app->secureStore(), _app->directories(),
                                 [] { return std::make_unique<FakeConnectivitySource>(); }, _filePicker};
        awaitTask(startApp(
            [this](QWidget *rootView) {
                auto *layout = new QVBoxLayout(_window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(rootView);
            },
            std::move(platform)));
        _window->show();
        _started = QTest::qWaitForWindowActive(_window.get());
    }
    ~ProgramRig()
    {
        _window.reset();
        _server.reset();
        _app.reset();
    }
    Q_DISABLE_COPY_MOVE(ProgramRig)

    [[nodiscard]] bool started() const { return _started; }
    dev::DevServer &server() { return *_server; }
    QWidget &window() const { return *_window; }
    Navigator *navigator() const { return _window->findChild<Navigator *>(); }
    QWidget *top() const { return navigator()->widgetOf(navigator()->stack().top()); }
    qsizetype routes() const { return navigator()->stack().routes().size(); }
    ProviderContainer &container() const { return _window->findChild<RootPage *>()->container(); }
    // What the program's file dialog answers.
    ScriptedFilePicker &filePicker() const { return *_filePicker; }

    // The shown widget of that type and name; closed routes may linger hidden until deleted.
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

    static void type(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
    static void click(QWidget *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void clickIn(QWidget *inside, const QString &name)
    {
        QVERIFY(inside);
        click(inside->findChild<QAbstractButton *>(name));
    }
    // Picks the item as the user does: `activated` is what the forms listen to.
    static void pick(QComboBox *box, const QString &item)
    {
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->findText(item) >= 0, kLimitMs);
        const int index = box->findText(item);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // In a form with attachments: presses the link `linkKey` and waits until the chip list `chipsKey` shows one
    // chip more (the file dialog answers from filePicker()).
    static void attach(QWidget *form, const QString &linkKey, const QString &chipsKey)
    {
        QVERIFY(form);
        const auto chips = [form, &chipsKey] {
            return form->findChild<QWidget *>(chipsKey)->findChildren<RemovableChip *>().size();
        };
        // A form in edit shows the record's files already; the picked one is there once its upload has ended.
        const qsizetype before = chips();
        click(form->findChild<QAbstractButton *>(linkKey));
        QTRY_VERIFY_WITH_TIMEOUT(chips() > before, kLimitMs);
    }

    // Through the login form as the demo account of that role, then past the first fill of the local
    // database to the map.
    void signIn(DemoRole role)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("loginPage")), kLimitMs);
        QWidget *page = shown(QStringLiteral("loginPage"));
        const dev::DemoUser account = demoUser(role);
        const std::pair<const char *, QString> inputs[] = {
            {"companyIdKey", account.companyId}, {"userIdKey", account.userId}, {"passwordKey", account.password}};
        for (const auto &[key, text] : inputs) {
            auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(key));
            QVERIFY(edit);
            edit->clear();
            type(edit, text);
        }
        click(page->findChild<QAbstractButton *>(QStringLiteral("loginButtonKey")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("finishedCheckImage")), kLimitMs);
        clickIn(shown(QStringLiteral("SetupLocalDbPage")), QStringLiteral("actionButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("mapPage")) && !shown(QStringLiteral("SetupLocalDbPage")),
                                 kLimitMs);
    }
    void signInAsTheAdministrator() { signIn(DemoRole::systemAdministrator); }

    // From the map, the management screen of that entry of the extended menu.
    void openFromExtendedMenu(const QString &entry)
    {
        click(shown(QStringLiteral("openExtendedMenu")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("mapExtendedMenu")), kLimitMs);
        const auto *menu = qobject_cast<MapExtendedMenu *>(shown(QStringLiteral("mapExtendedMenu")));
        QVERIFY(menu);
        const auto found = std::find_if(menu->entries().cbegin(), menu->entries().cend(),
                                        [&entry](const MenuEntryButton *button) { return button->text() == entry; });
        QVERIFY(found != menu->entries().cend());
        click(*found);
    }
    // From one management screen to another through the frame's menu.
    void openFromFrame(const QString &entry)
    {
        MainMenuItem *item = nullptr;
        for (MainMenuItem *candidate : _window->findChildren<MainMenuItem *>()) {
            if (candidate->isVisible() && candidate->text() == entry) {
                item = candidate;
            }
        }
        QVERIFY2(item, qPrintable(entry));
        QVERIFY(!item->isCurrent());
        click(item);
        QTRY_VERIFY_WITH_TIMEOUT(currentFrameEntry() == entry, kLimitMs);
    }
    // The marked entry of the shown management frame.
    QString currentFrameEntry() const
    {
        for (const MainMenuItem *item : _window->findChildren<MainMenuItem *>()) {
            if (item->isVisible() && item->isCurrent()) {
                return item->text();
            }
        }
        return {};
    }

    // On the base list: registers a base of that name and prefecture (35度41分22秒, 139度42分01秒, code "S"-"K",
    // 130 km/h) through the form, and waits until the list shows it.
    void registerBase(const QString &name, const QString &prefecture)
    {
        auto *list = shown<ManagementListView>();
        QVERIFY(list);
        click(list->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("addModifyLocationPage")), kLimitMs);
        auto *prefectures = shown<QComboBox>(QStringLiteral("prefectureDropdown"));
        QTRY_VERIFY_WITH_TIMEOUT(prefectures->count() > 0, kLimitMs);
        type(shown(QStringLiteral("locationNameInput")), name);
        pick(prefectures, prefecture);
        type(shown(QStringLiteral("baseHospitalNameInput")), QStringLiteral("臨時病院"));
        const std::pair<const char *, QString> numbers[] = {
            {"latitudeDegInput", QStringLiteral("35")},        {"latitudeMinInput", QStringLiteral("41")},
            {"latitudeSecInput", QStringLiteral("22")},        {"longitudeDegInput", QStringLiteral("139")},
            {"longitudeMinInput", QStringLiteral("42")},       {"longitudeSecInput", QStringLiteral("1")},
            {"managementCodeMajorInput", QStringLiteral("S")}, {"managementCodeSubInput", QStringLiteral("K")},
            {"flightSpeedInput", QStringLiteral("130")}};
        for (const auto &[key, text] : numbers) {
            type(shown(QString::fromLatin1(key)), text);
        }
        clickIn(shown(QStringLiteral("addModifyLocationPage")), QStringLiteral("doneButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("addModifyLocationPage")) &&
                                     listShows(QStringLiteral("locationName"), name),
                                 kLimitMs);
    }

    // On the shown list: presses the button of that label in the row whose cell `cellKey` reads `text`.
    void clickRowButton(const QString &cellKey, const QString &text, const QString &label) const
    {
        ManagementListView *list = shownList();
        QVERIFY(list);
        QVERIFY2(test::clickRowButton(list, list->rowWhere(cellKey, text), label),
                 qPrintable(text + QLatin1Char(' ') + label));
    }
    // Whether the shown list has a row whose cell `cellKey` reads `text` and that shows that button.
    bool hasRowButton(const QString &cellKey, const QString &text, const QString &label) const
    {
        const ManagementListView *list = shownList();
        return list && !list->buttonRect(list->rowWhere(cellKey, text), label).isEmpty();
    }
    bool listShows(const QString &cellKey, const QString &text) const
    {
        const ManagementListView *list = shownList();
        return list && list->rowWhere(cellKey, text) >= 0;
    }
    // The cell `column` of the row whose cell `cellKey` reads `text`; "<none>" without such a row.
    QString cellOf(const QString &cellKey, const QString &text, const QString &column) const
    {
        const ManagementListView *list = shownList();
        const int row = list ? list->rowWhere(cellKey, text) : -1;
        return row >= 0 ? list->cellText(row, column) : QStringLiteral("<none>");
    }
    // The cell `key` of row `row` of the shown list; "<none>" while the list loads.
    QString listCell(const QString &key, int row) const
    {
        const ManagementListView *list = shownList();
        return list && row >= 0 && row < list->rowCount() ? list->cellText(row, key) : QStringLiteral("<none>");
    }
    // The text of the shown label of that name; "<none>" while it is not shown.
    QString cellText(const QString &name) const
    {
        const auto *cell = shown<ElidedLabel>(name);
        return cell ? cell->text() : QStringLiteral("<none>");
    }

    // "METHOD path status" of the requests the server logged from `from` on that `keep` takes.
    QStringList requests(qsizetype from, const std::function<bool(const dev::LoggedRequest &)> &keep) const
    {
        QStringList lines;
        const QList<dev::LoggedRequest> &all = _server->requests();
        for (qsizetype i = from; i < all.size(); ++i) {
            const dev::LoggedRequest &request = all.at(i);
            if (keep(request)) {
                lines << QString::fromLatin1(request.method + ' ' + request.path + ' ' +
                                             QByteArray::number(request.status));
            }
        }
        return lines;
    }

    // A token request of the program's own client, outside the session: a second session through the
    // screens would replace the administrator's.
    bool signsIn(const QString &userId, const QString &password)
    {
        const std::shared_ptr<AuthRepository> auth = container().read(authRepositoryProvider);
        return awaitTask(auth->postAuth(QStringLiteral("demo"), userId, password)).isSuccess();
    }

private:
    // The shown administration list while it shows its rows.
    ManagementListView *shownList() const
    {
        ManagementListView *list = shown<ManagementListView>();
        return list && list->shown() == ManagementListView::Shown::rows ? list : nullptr;
    }

    std::optional<AppFixture> _app;
    std::unique_ptr<dev::DevServer> _server;
    std::shared_ptr<ScriptedFilePicker> _filePicker = std::make_shared<ScriptedFilePicker>();
    std::unique_ptr<QWidget> _window;
    bool _started = false;
};

} // namespace hv::test
