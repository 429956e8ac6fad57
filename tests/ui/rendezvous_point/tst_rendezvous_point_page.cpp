// The management page against fake repositories: what follows each dialog (through stand-ins that answer as
// told), the single and bulk deletion with their failures, and the rows a deletion shows.
#include <memory>
#include <optional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include "common/constant/user_role.h"
#include "state/app_directory_provider.h"
#include "support/admin_rig.h"
#include "support/app_fixture.h"
#include "support/debug_print_capture.h"
#include "support/layout_faults.h"
#include "support/management_list_rows.h"
#include "support/rendezvous_point_fakes.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/rendezvous_point/delete_rendezvous_point_page.h"
#include "ui/rendezvous_point/rendezvous_point_dialogs.h"
#include "ui/rendezvous_point/rendezvous_point_page.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::DialogActionType;
using hv::RendezvousPoint;
using hv::test::AdminRig;

namespace {

constexpr int kLimitMs = 5000;

// What the stand-ins were opened with ("add", "edit 3", "export u", "upload") and answer. With
// showBulkDialog, the bulk registration shows a dialog nobody may dismiss, until the test closes it.
QStringList *opened = nullptr;
std::optional<DialogActionType> answer;
bool showBulkDialog = false;

hv::RendezvousPointDialogs answeringDialogs()
{
    using Result = hv::RendezvousPointDialogs::Result;
    return {
        [](hv::ProviderContainer &, hv::Navigator &, std::shared_ptr<const RendezvousPoint> point) -> Result {
            *opened << (point ? u"edit %1"_s.arg(point->rendezvousPointId.value_or(-1)) : u"add"_s);
            co_return answer;
        },
        [](hv::ProviderContainer &, hv::Navigator &, std::shared_ptr<const hv::User> user) -> Result {
            *opened << u"export "_s + (user ? user->userId : QString());
            co_return answer;
        },
        [](hv::ProviderContainer &, hv::Navigator &navigator) -> Result {
            *opened << u"upload"_s;
            if (showBulkDialog) {
                auto *dialog = new QWidget;
                dialog->setObjectName(u"bulkDialog"_s);
                dialog->setFixedSize(400, 300);
                co_return co_await navigator.push<DialogActionType>(dialog,
                                                                    hv::RouteOptions::dialog().withDismissable(false));
            }
            co_return answer;
        },
    };
}

// The third point has no GPS number.
QList<std::shared_ptr<RendezvousPoint>> points(qsizetype count)
{
    QList<std::shared_ptr<RendezvousPoint>> list;
    for (qsizetype i = 1; i <= count; ++i) {
        list << std::make_shared<RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = i,
                            .mapPage = u"P-%1"_s.arg(i),
                            .gpsNumber = i == 3 ? std::nullopt : std::optional(u"GPS%1"_s.arg(i))});
    }
    return list;
}

QString searchOf(qint64 page)
{
    return uR"(search {"page":%1,"locationGroupId":null,"locationId":null,"gpsNumber":"","fireHeadquarters":"",)"
           uR"("rendezvousPointName":"","address":"","rendezvousPointStatus":null,"sortType":0})"_s.arg(page);
}

QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        texts << label->text();
    }
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<DialogActionType>)

class TestRendezvousPointPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    hv::test::RpServer _rp;
    hv::test::AdminServer _admin;
    std::optional<AdminRig> _rig;
    QStringList _opened;

    hv::ManagementListView *list() { return _rig->shown<hv::ManagementListView>(); }
    hv::RendezvousPointPageState &state() { return _rig->container().notifier(hv::rendezvousPointPageStateProvider); }

    void openPage()
    {
        auto user = std::make_shared<hv::User>(
            hv::User{.userId = u"u1"_s, .role = hv::code(hv::UserRole::dataAdmin).toString()});
        _rig->container().set(hv::loginUserProvider, user);
        _rig->navigator().open(new hv::RendezvousPointPage(_rig->container(), user), hv::RouteOptions::page());
        settle();
    }

    // Waits until the list shows its rows and the pager has followed, then forgets the calls so far.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->shown() == hv::ManagementListView::Shown::rows, kLimitMs);
        QTest::qWait(5);
    }

    // The search and the pull after a change, in this order.
    void expectSearchAndPull(qint64 page)
    {
        QTRY_COMPARE_WITH_TIMEOUT(_rp.calls.size(), 2, kLimitMs);
        QCOMPARE(_rp.calls.at(0), searchOf(page));
        QVERIFY(_rp.calls.at(1).startsWith(u"diff"_s));
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _app.emplace();
        _rp = {};
        _admin = {};
        _rp.points = points(45);
        _opened.clear();
        opened = &_opened;
        answer.reset();
        showBulkDialog = false;
        std::vector<hv::ProviderOverride> overrides = hv::test::fakeRendezvousPointRepositories(_rp);
        for (hv::ProviderOverride &o : hv::test::fakeAdminRepositories(_admin)) {
            overrides.push_back(std::move(o));
        }
        overrides.push_back(hv::rendezvousPointDialogsProvider.overrideWithValue(answeringDialogs()));
        overrides.push_back(hv::directoriesProvider.overrideWithValue(
            std::static_pointer_cast<const hv::Directories>(_app->directories())));
        _rig.emplace(std::move(overrides));
        openPage();
    }
    void cleanup()
    {
        _rig.reset();
        _app.reset();
        opened = nullptr;
    }

    // "登録", "編集", "一括登録" and "一括出力" open their dialogs; a save searches the shown page (page 1 after a
    // bulk registration) and then pulls the change list; anything else changes nothing.
    void eachDialogIsFollowedAsItAnswers_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<std::optional<DialogActionType>>("answered");
        QTest::addColumn<QString>("openedAs");
        QTest::addColumn<qint64>("searchedPage");
        QTest::newRow("register, saved") << u"registerButton"_s << std::optional(DialogActionType::add) << u"add"_s
                                         << qint64(2);
        QTest::newRow("register, cancelled")
            << u"registerButton"_s << std::optional(DialogActionType::cancel) << u"add"_s << qint64(0);
        QTest::newRow("edit, cancelled") << u"編集"_s << std::optional(DialogActionType::cancel) << u"edit 22"_s
                                         << qint64(0);
        QTest::newRow("bulk registration, complete")
            << u"bulkInputButton"_s << std::optional(DialogActionType::complete) << u"upload"_s << qint64(1);
        QTest::newRow("bulk registration, cancelled")
            << u"bulkInputButton"_s << std::optional(DialogActionType::cancel) << u"upload"_s << qint64(0);
        QTest::newRow("export") << u"bulkExportButton"_s << std::optional(DialogActionType::cancel) << u"export u1"_s
                                << qint64(0);
    }
    void eachDialogIsFollowedAsItAnswers()
    {
        QFETCH(QString, control);
        QFETCH(std::optional<DialogActionType>, answered);
        QFETCH(QString, openedAs);
        QFETCH(qint64, searchedPage);
        state().nextPage();
        settle();
        _rp.calls.clear();
        answer = answered;
        if (control == u"編集"_s) {
            QVERIFY(hv::test::clickRowButton(list(), 1, control));
        } else {
            QVERIFY(_rig->click(control));
        }
        QTRY_COMPARE_WITH_TIMEOUT(_opened, QStringList{openedAs}, kLimitMs);
        if (searchedPage > 0) {
            expectSearchAndPull(searchedPage);
        } else {
            QTest::qWait(20);
            QCOMPARE(_rp.calls, QStringList());
        }
        QCOMPARE(_rig->container().read(hv::lastEditedRendezvousPointIdProvider), std::nullopt);
    }

    // Esc never takes the page away, with the focus in a box or a dropdown of the search, or on the page right
    // after the bulk registration's dialog closed; what was typed stays.
    void escapeKeepsThePage_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("GPS number box") << u"gpsNumberTextField"_s;
        QTest::newRow("name box") << u"rendezvousPointNameTextField"_s;
        QTest::newRow("group dropdown") << u"locationGroupDropdown"_s;
        QTest::newRow("after the bulk registration") << u"bulkInputButton"_s;
    }
    void escapeKeepsThePage()
    {
        QFETCH(QString, focus);
        auto *gps = _rig->shown<QLineEdit>(u"gpsNumberTextField"_s);
        QTest::keyClicks(gps, u"GPS7"_s);
        if (focus == u"bulkInputButton"_s) {
            showBulkDialog = true;
            QVERIFY(_rig->click(focus));
            QTRY_VERIFY_WITH_TIMEOUT(_rig->shown(u"bulkDialog"_s), kLimitMs);
            _rig->window().press(Qt::Key_Escape);
            QVERIFY(_rig->shown(u"bulkDialog"_s));
            _rig->navigator().close(_rig->shown(u"bulkDialog"_s));
            QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        } else if (auto *dropdown = _rig->shown<QComboBox>(focus)) {
            dropdown->setFocus();
        } else {
            _rig->shown<QLineEdit>(focus)->setFocus();
        }
        _rig->window().press(Qt::Key_Escape);
        _rig->window().press(Qt::Key_Escape);
        QCOMPARE(_rig->routes(), 1);
        QVERIFY(_rig->shown<hv::RendezvousPointPage>());
        QCOMPARE(gps->text(), u"GPS7"_s);
    }

    // At the smallest window the program allows and at the one it opens at, the search area's labels, boxes and
    // "検索" each keep their own place, in their order, none cut; the boxes have their full widths when there is
    // room for them.
    void theSearchAreaFitsEveryWindow_data() { hv::test::addWindowSizeRows(); }
    void theSearchAreaFitsEveryWindow()
    {
        QFETCH(QSize, size);
        auto *page = _rig->shown<hv::RendezvousPointPage>();
        // The widest names the lists may show.
        _rig->shown<QLineEdit>(u"rendezvousPointNameTextField"_s)->setText(u"長い名前のランデブーポイント第一駐車場"_s);
        state().search();
        settle();
        hv::test::layOutAt(page, size, u"rendezvous_point_page"_s);
        auto *area = _rig->shown(u"rendezvousPointSearchArea"_s);
        HV_VERIFY_LAYOUT(area);
        HV_VERIFY_LAYOUT(page);
        // In the order of the lines, 検索 at the right of both.
        const auto left = [this, area](const QString &name) {
            return _rig->shown(name)->mapTo(area, QPoint(0, 0)).x();
        };
        QVERIFY(left(u"locationGroupDropdown"_s) < left(u"locationDropdown"_s));
        QVERIFY(left(u"locationDropdown"_s) < left(u"fireHeadquartersDropdown"_s));
        QVERIFY(left(u"fireHeadquartersDropdown"_s) < left(u"gpsNumberTextField"_s));
        QVERIFY(left(u"rendezvousPointNameTextField"_s) < left(u"addressTextField"_s));
        QVERIFY(left(u"gpsNumberTextField"_s) < left(u"searchButton"_s));
        QCOMPARE(_rig->shown(u"searchButton"_s)->width(), 217);
        if (size.width() >= 1920) {
            QCOMPARE(_rig->shown(u"locationGroupDropdown"_s)->width(), 200);
            QCOMPARE(_rig->shown(u"gpsNumberTextField"_s)->width(), 160);
            QCOMPARE(_rig->shown(u"addressTextField"_s)->width(), 320);
        }
    }

    // A saved edit on page 2 fetches page 2 again and scrolls back to the edited row.
    void aSavedEditScrollsBackToItsRow()
    {
        state().nextPage();
        settle();
        list()->rowsView()->parentWidget()->window()->resize(1920, 700);
        _rp.calls.clear();
        answer = DialogActionType::add;
        QVERIFY(hv::test::clickRowButton(list(), 12, u"編集"_s));
        list()->rowsView()->verticalScrollBar()->setValue(0);
        expectSearchAndPull(2);
        QScrollBar *bar = list()->rowsView()->verticalScrollBar();
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), std::min(12 * hv::RendezvousPointPage::kRowHeight, bar->maximum()),
                                  kLimitMs);
        QVERIFY(bar->value() > 0);
        QCOMPARE(_rig->container().read(hv::lastEditedRendezvousPointIdProvider), std::nullopt);
    }

    // The row's "削除" opens the dialog; "キャンセル" sends nothing; a failure is logged, shows one error dialog
    // and leaves the dialog, whose next press sends again; success closes it with its log line, then the page
    // searches and pulls.
    void aRowIsDeletedAfterItsConfirmation()
    {
        const hv::test::DebugPrintCapture capture;
        _rp.calls.clear();
        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::DeleteRendezvousPointPage>(), kLimitMs);
        QVERIFY(_rig->click(u"cancelButton"_s, _rig->shown<hv::DeleteRendezvousPointPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(!_rig->shown<hv::DeleteRendezvousPointPage>(), kLimitMs);
        QTest::qWait(20);
        QCOMPARE(_rp.calls, QStringList());

        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::DeleteRendezvousPointPage>(), kLimitMs);
        _rp.deletions.push_back(hv::test::networkFailure());
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QCOMPARE(_rig->dialogs.filter(u"ErrorDialog"_s).size(), 1);
        QCOMPARE(capture.lines().filter(u"connectionError"_s).size(), 1);
        QVERIFY(_rig->click(u"closeButton"_s, _rig->shown<hv::ErrorDialog>()) ||
                _rig->click(QString(), _rig->shown<hv::ErrorDialog>()));
        QTRY_VERIFY_WITH_TIMEOUT(!_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!_rig->shown<hv::DeleteRendezvousPointPage>(), kLimitMs);
        QCOMPARE(capture.lines().filter(u"「RPを削除」を閉じる"_s).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(_rp.calls.size(), 4, kLimitMs);
        QCOMPARE(_rp.calls.mid(0, 3), (QStringList{u"DELETE 1"_s, u"DELETE 1"_s, searchOf(1)}));
        QVERIFY(_rp.calls.at(3).startsWith(u"diff"_s));
    }

    // The bulk deletion sends the ticked ids in tick order; ids the server could not delete are listed by their
    // GPS numbers (a point without one, or an id not on the page, by its id) while the dialog closes and the page
    // searches and pulls.
    void aPartialBulkDeletionListsWhatStayed()
    {
        QVERIFY(!_rig->shown<QWidget>(u"multiDeleteButton"_s)->isEnabled());
        state().toggleRow(3);
        state().toggleRow(1);
        QVERIFY(_rig->shown<QWidget>(u"multiDeleteButton"_s)->isEnabled());
        // An id the page does not show (ticked before a reload, say) is named by itself.
        state().toggleRow(99);
        _rp.bulkFailures = {1, 3, 99};
        QVERIFY(_rig->click(u"multiDeleteButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::MultiDeleteRendezvousPointPage>(), kLimitMs);
        _rp.calls.clear();
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ListErrorPage>(), kLimitMs);
        const hv::ListErrorPage *failures = _rig->shown<hv::ListErrorPage>();
        QVERIFY(labelTexts(failures).contains(u"次のRPは削除できませんでした。"_s));
        QCOMPARE(failures->findChild<hv::ElidedLabel *>(u"items"_s)->text(), u"3, GPS1, 99"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_rig->shown<hv::MultiDeleteRendezvousPointPage>(), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(_rp.calls.size(), 3, kLimitMs);
        QCOMPARE(_rp.calls.mid(0, 2), (QStringList{u"bulk-delete [3,1,99]"_s, searchOf(1)}));
        QVERIFY(_rp.calls.at(2).startsWith(u"diff"_s));
        QVERIFY(!_rig->shown<QWidget>(u"multiDeleteButton"_s)->isEnabled());
    }

    // A reply that does not decode is the generic error, and the dialog stays.
    void anUnreadableBulkReplyIsAnError()
    {
        state().toggleRow(2);
        _rp.bulkDeletions.push_back(hv::test::thrown());
        QVERIFY(_rig->click(u"multiDeleteButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::MultiDeleteRendezvousPointPage>(), kLimitMs);
        _rp.calls.clear();
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QTest::qWait(20);
        QVERIFY(_rig->shown<hv::MultiDeleteRendezvousPointPage>());
        QCOMPARE(_rp.calls, QStringList{u"bulk-delete [2]"_s});
    }

    // A failed load of a condition's list opens one retry dialog; "読み込む" loads that list again and nothing else.
    void aFailedConditionListIsLoadedAgainAlone()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!_admin.callsStartingWith(u"GET location"_s).isEmpty(), kLimitMs);
        const QStringList listsBefore = _admin.calls;
        _rp.calls.clear();
        _rp.fireHeadquartersLists.push_back(hv::test::networkFailure());
        state().chooseLocation(
            std::make_shared<hv::Location>(hv::Location{.locationId = 21, .locationName = u"仙台"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QTest::qWait(20);
        QCOMPARE(_rig->dialogs, QStringList{u"ErrorDialog (fixed)"_s});
        QVERIFY(_rig->click(u"retryButton"_s, _rig->shown<hv::ErrorDialog>()));
        QTRY_COMPARE_WITH_TIMEOUT(_rp.calls, (QStringList{u"fireheadquarters 21"_s, u"fireheadquarters 21"_s}),
                                  kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QCOMPARE(_admin.calls, listsBefore);
        QCOMPARE(_rig->dialogs.size(), 1);
    }

    // The values of the single deletion: the code with six blanks, missing texts empty, the status by code.
    void theDeletionShowsThePoint_data()
    {
        QTest::addColumn<std::shared_ptr<RendezvousPoint>>("point");
        QTest::addColumn<QStringList>("values");
        const auto point = [](std::optional<QString> major, std::optional<QString> sub, std::optional<qint64> status) {
            return std::make_shared<RendezvousPoint>(RendezvousPoint{.rendezvousPointId = 5,
                                                                     .rendezvousPointName = u"名"_s,
                                                                     .rendezvousPointStatus = status,
                                                                     .managementCodeMajor = std::move(major),
                                                                     .managementCodeSub = std::move(sub)});
        };
        QTest::newRow("enabled") << point(u"A"_s, u"B"_s, 0) << QStringList{u"A      B"_s, u"有効"_s};
        QTest::newRow("suspended, no codes") << point({}, {}, 1) << QStringList{u"      "_s, u"一時停止"_s};
        QTest::newRow("disabled") << point(u"A"_s, {}, 2) << QStringList{u"A      "_s, u"無効"_s};
        QTest::newRow("no status") << point({}, u"B"_s, {}) << QStringList{u"      B"_s, u"無効"_s};
    }
    void theDeletionShowsThePoint()
    {
        QFETCH(std::shared_ptr<RendezvousPoint>, point);
        QFETCH(QStringList, values);
        hv::DeleteRendezvousPointPage dialog(_rig->container(), point);
        const auto text = [&dialog](const QString &key) {
            const auto *label = dialog.findChild<QLabel *>(key);
            return label ? label->text() : u"<none>"_s;
        };
        QCOMPARE(text(u"managementCode"_s), values.at(0));
        QCOMPARE(text(u"gpsNumber"_s), QString());
        QCOMPARE(text(u"mapPage"_s), QString());
        QCOMPARE(text(u"rendezvousPointStatus"_s), values.at(1));
    }
};

QTEST_MAIN(TestRendezvousPointPage)
#include "tst_rendezvous_point_page.moc"
