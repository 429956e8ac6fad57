// The administration list over its RecordTableModel: the model under the model tester through loads and
// reloads, a list of ten thousand rows without a widget per row, and the painted row buttons answering
// clicks and the keyboard by row.
#include <memory>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "model/entity/user.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/management_list_rows.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"

using namespace Qt::StringLiterals;
using hv::AsyncValue;
using hv::ManagementListView;
using hv::RecordColumn;
using hv::User;

namespace {

using Users = QList<std::shared_ptr<User>>;

inline constexpr hv::StateProvider<AsyncValue<Users>> usersProvider{[](hv::Ref) { return AsyncValue<Users>(); }};

std::shared_ptr<User> user(const QString &id, const QString &role = u"heli_general"_s)
{
    return std::make_shared<User>(User{.userId = id, .companyId = u"demo"_s, .role = role});
}

Users manyUsers(int count)
{
    Users users;
    users.reserve(count);
    for (int i = 0; i < count; ++i) {
        users << user(u"user%1"_s.arg(i));
    }
    return users;
}

// A list as the account page builds it: a wide user ID column, a role column one line high, and no
// "削除" for the system administrator.
struct ListRig {
    hv::test::FakeClock clock;
    hv::ProviderContainer container{clock};
    QWidget window;
    ManagementListView *list =
        new ManagementListView(u"アカウント管理"_s, {{.key = u"userId"_s}, {u"role"_s, 120, 1, 1}});
    QList<std::shared_ptr<User>> edited;

    ListRig()
    {
        list->setParent(&window);
        list->bindRecords(
            container, usersProvider,
            {RecordColumn<User>::text(u"ユーザーID"_s, [](const User &u) { return u.userId; }),
             RecordColumn<User>::text(u"権限"_s, [](const User &u) { return u.role; })},
            [] {}, [this](const std::shared_ptr<User> &u) { edited << u; }, [](const std::shared_ptr<User> &) {},
            [](const User &u) { return u.role != u"heli_system_admin"_s; });
        window.resize(1280, 720);
        list->resize(window.size());
    }
    void publish(const Users &users) { container.set(usersProvider, AsyncValue<Users>::data(users)); }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestManagementListView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Loads, reloads and lists that share some rows or none, under the fatal model tester.
    void theModelStaysConsistentThroughLoads()
    {
        ListRig rig;
        QAbstractItemModelTester tester(rig.list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(rig.show());
        QCOMPARE(rig.list->shown(), ManagementListView::Shown::loading);
        const auto a = user(u"a"_s);
        const auto b = user(u"b"_s);
        const auto c = user(u"c"_s, u"heli_system_admin"_s);
        rig.publish({a, b, c});
        QCOMPARE(rig.list->shown(), ManagementListView::Shown::rows);
        QCOMPARE(rig.list->cellText(2, u"role"_s), u"heli_system_admin"_s);
        rig.container.set(usersProvider, AsyncValue<Users>::data({a, b, c}).reloading());
        QCOMPARE(rig.list->shown(), ManagementListView::Shown::loading);
        QCOMPARE(rig.list->rowCount(), 3);
        rig.publish({a, c});
        QCOMPARE(rig.list->rowWhere(u"userId"_s, u"c"_s), 1);
        rig.publish({user(u"x"_s), a});
        rig.publish({});
        QCOMPARE(rig.list->rowCount(), 0);
        QCOMPARE(rig.list->shown(), ManagementListView::Shown::rows);
    }

    // Ten thousand rows open and scroll with the widgets the view had without rows.
    void tenThousandRowsHaveNoWidgetPerRow()
    {
        ListRig rig;
        QVERIFY(rig.show());
        QListView *view = rig.list->rowsView();
        const qsizetype empty = view->findChildren<QWidget *>().size();
        rig.publish(manyUsers(10000));
        QCOMPARE(rig.list->rowCount(), 10000);
        QCOMPARE(view->findChildren<QWidget *>().size(), empty);
        QVERIFY(empty < 10);

        // The rows are laid out a batch at a time; the last one gets its place after the first ones show.
        QTRY_VERIFY(!hv::test::rowButtonInSight(rig.list, 9999, u"編集"_s).isEmpty());
        QVERIFY(hv::test::clickRowButton(rig.list, 9999, u"編集"_s));
        QCOMPARE(rig.edited.size(), 1);
        QCOMPARE(rig.edited.first()->userId, u"user9999"_s);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QCOMPARE(view->findChildren<QWidget *>().size(), empty);
    }

    // Each painted button answers with its row; a row without "削除" keeps the slot empty and silent; a
    // cell is cut to its column's lines.
    void paintedButtonsAnswerByRow()
    {
        ListRig rig;
        QVERIFY(rig.show());
        const QString longRole = u"とても長い権限の名前がこの列の幅には入りきらない"_s;
        rig.publish({user(u"a"_s), user(u"admin"_s, u"heli_system_admin"_s), user(u"b"_s, longRole)});
        QSignalSpy edits(rig.list, &ManagementListView::editClicked);
        QSignalSpy deletions(rig.list, &ManagementListView::deleteClicked);

        QVERIFY(hv::test::clickRowButton(rig.list, 2, u"削除"_s));
        QVERIFY(hv::test::clickRowButton(rig.list, 1, u"編集"_s));
        QCOMPARE(deletions.size(), 1);
        QCOMPARE(deletions.first().first().toInt(), 2);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.first().first().toInt(), 1);
        QCOMPARE(rig.edited.first()->userId, u"admin"_s);

        QVERIFY(!hv::test::clickRowButton(rig.list, 1, u"削除"_s));
        QCOMPARE(hv::test::rowsWithButton(*rig.list, u"削除"_s), 2);
        // Where row 0's "削除" sits, row 1 has nothing to press.
        const QRect slot =
            rig.list->buttonRect(0, u"削除"_s)
                .translated(0, rig.list->cellRect(1, u"userId"_s).top() - rig.list->cellRect(0, u"userId"_s).top());
        QTest::mouseClick(rig.list->rowsView()->viewport(), Qt::LeftButton, {}, slot.center());
        QCOMPARE(deletions.size(), 1);

        const QStringList lines = rig.list->visibleLines(2, u"role"_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(u'…'));
        QCOMPARE(rig.list->cellText(2, u"role"_s), longRole);
    }

    // A link's text and a tick box are pressed like row buttons and tell their row and column; the rest of a
    // link's cell, and an empty link, are not pressable. The screen's parts sit where they are put: a header
    // widget over its column, title buttons after the title and before "登録".
    void linkAndTickCellsAnswerByRow()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container{clock};
        QWidget window;
        auto *list = new ManagementListView(u"一覧"_s,
                                            {{u"tick"_s, 24, 1, 1, hv::CellKind::check},
                                             {u"userId"_s, 0, 1, 1, hv::CellKind::link},
                                             {u"role"_s, 120, 1, 1}},
                                            &window);
        list->bindRecords(
            container, usersProvider,
            {RecordColumn<User>{u""_s, [](const User &u) -> QVariant { return u.companyId == u"ticked"_s; },
                                [](const User &) { return QString(); }},
             RecordColumn<User>::text(u"ユーザーID"_s, [](const User &u) { return u.userId; }),
             RecordColumn<User>::text(u"権限"_s, [](const User &u) { return u.role; })},
            [] {}, [](const std::shared_ptr<User> &) {}, [](const std::shared_ptr<User> &) {});
        auto *box = new QLineEdit;
        list->setHeaderWidget(u"tick"_s, box);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        list->addTitleButton(first, ManagementListView::TitleSide::afterTitle);
        list->addTitleButton(second, ManagementListView::TitleSide::beforeRegister);
        window.resize(1280, 720);
        list->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        container.set(usersProvider, AsyncValue<Users>::data({user(u"a"_s), user(QString())}));
        QTRY_COMPARE(list->rowCount(), 2);
        QSignalSpy cells(list, &ManagementListView::cellClicked);
        QWidget *viewport = list->rowsView()->viewport();
        const auto press = [viewport](QPoint at) { QTest::mouseClick(viewport, Qt::LeftButton, {}, at); };

        const QRect tick = list->cellRect(1, u"tick"_s);
        press(QPoint(tick.left() + 4, tick.center().y()));
        const QRect link = list->cellRect(0, u"userId"_s);
        press(QPoint(link.left() + 2, link.center().y()));
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(0), (QList<QVariant>{1, u"tick"_s}));
        QCOMPARE(cells.at(1), (QList<QVariant>{0, u"userId"_s}));
        press(QPoint(link.right() - 2, link.center().y()));
        const QRect empty = list->cellRect(1, u"userId"_s);
        press(QPoint(empty.left() + 2, empty.center().y()));
        press(QPoint(list->cellRect(0, u"role"_s).left() + 2, link.center().y()));
        QCOMPARE(cells.size(), 2);

        QCOMPARE(box->mapTo(list, QPoint(0, 0)).x(), tick.left() + viewport->mapTo(list, QPoint(0, 0)).x());
        const int title = list->findChild<QWidget *>(u"adminListTitle"_s)->geometry().right();
        QVERIFY(first->geometry().left() > title);
        QVERIFY(first->geometry().right() < second->geometry().left());
        QVERIFY(second->geometry().right() < list->registerButton()->geometry().left());
    }

    // The keyboard reaches the painted buttons: Tab and Shift+Tab step through the shown ones row by row,
    // past a row's missing "削除"; Return and Space press the focused one; Tab past the last leaves the list.
    void keyboardPressesRowButtons()
    {
        ListRig rig;
        auto *next = new QLineEdit(&rig.window);
        next->move(0, 700);
        QVERIFY(rig.show());
        rig.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        rig.publish({user(u"a"_s), user(u"admin"_s, u"heli_system_admin"_s), user(u"b"_s)});
        QSignalSpy edits(rig.list, &ManagementListView::editClicked);
        QSignalSpy deletions(rig.list, &ManagementListView::deleteClicked);
        QListView *view = rig.list->rowsView();
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());

        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Tab); // row 0 "削除"
        QTest::keyClick(view, Qt::Key_Tab); // row 1 "編集"
        QTest::keyClick(view, Qt::Key_Tab); // row 2 "編集": row 1 has no "削除"
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Backtab); // row 1 "編集"
        QTest::keyClick(view, Qt::Key_Enter);
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab); // row 2 "削除"
        QTest::keyClick(view, Qt::Key_Return);
        QList<int> editedRows;
        for (const QList<QVariant> &signal : edits) {
            editedRows << signal.first().toInt();
        }
        QCOMPARE(editedRows, (QList<int>{0, 2, 1}));
        QCOMPARE(deletions.size(), 1);
        QCOMPARE(deletions.first().first().toInt(), 2);

        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
    }
};

QTEST_MAIN(TestManagementListView)
#include "tst_management_list_view.moc"
