// The group list page and the group deletion: the cell texts, which dialog results fetch the list again,
// and the deletion's refusals.
#include <algorithm>
#include <memory>

#include <QLabel>
#include <QTest>

#include "support/admin_screen_rig.h"
#include "support/management_list_rows.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/location_group/delete_location_group_page.h"
#include "ui/location_group/location_group_form_dialog.h"
#include "ui/location_group/location_group_page.h"

using namespace Qt::StringLiterals;
using hv::DialogActionType;
using hv::Location;
using hv::LocationGroup;
using hv::LocationGroupPage;
using hv::test::AdminScreenRig;

namespace {

using Flag = std::optional<bool>;
using Names = std::optional<QStringList>;

// Builds a group whose members are numbered from 1, so the same ids occur again in other groups.
// Absent members leave the list itself absent, which differs from an empty list; cellTexts has a
// row for each.
std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, Flag display, Flag management, Names members)
{
    std::optional<hv::ConstList<std::shared_ptr<Location>>> locations;
    if (members) {
        QList<std::shared_ptr<Location>> list;
        qint64 memberId = 1;
        for (const QString &member : *members) {
            list << std::make_shared<Location>(Location{.locationId = memberId++, .locationName = member});
        }
        locations = std::move(list);
    }
    return std::make_shared<LocationGroup>(LocationGroup{.locationGroupId = id,
                                                         .locationGroupName = name,
                                                         .isRendezvousPointDisplayGroup = display,
                                                         .isCsManagementGroup = management,
                                                         .locations = std::move(locations)});
}

// The request as the rig logs it. The tests count it to see how often the page fetched its list.
const QString kGroupList = u"GET location-groups"_s;

hv::ManagementListView *listOf(QWidget *page)
{
    return page->findChild<hv::ManagementListView *>();
}

} // namespace

// Both types are used as columns of data tables, which needs them declared to Qt's meta-type
// system, outside any namespace.
Q_DECLARE_METATYPE(DialogActionType)
Q_DECLARE_METATYPE(hv::test::Answer)

class TestLocationGroupPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<AdminScreenRig> _rig;

    // Opens the page on two groups and waits until their rows show, since a click on a row button
    // needs its row. Row 0 is group 1 with both kinds, row 1 is group 2. One fetch has been made
    // when it returns. Like any helper that returns a value it cannot use QVERIFY, so it only
    // warns.
    LocationGroupPage *openWithGroups()
    {
        _rig->server.groups = {group(1, u"多摩地区"_s, true, true, QStringList{u"A"_s, u"B"_s}),
                               group(2, u"埼玉連携"_s, true, false, QStringList{u"C"_s})};
        auto *page = _rig->openPage<LocationGroupPage>();
        if (!QTest::qWaitFor([page] {
                return page->findChild<hv::ManagementListView *>()->shown() == hv::ManagementListView::Shown::rows;
            })) {
            qWarning("the rows did not show");
        }
        return page;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init() { _rig.emplace(); }
    void cleanup() { _rig.reset(); }

    void cellTexts_data()
    {
        QTest::addColumn<Flag>("display");
        QTest::addColumn<Flag>("management");
        QTest::addColumn<Names>("members");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("memberCell");

        // With both kinds the cell breaks the line after the slash, and the members are joined
        // with "、".
        QTest::newRow("both kinds, on two lines")
            << Flag(true) << Flag(true) << Names(QStringList{u"A"_s, u"B"_s, u"C"_s})
            << u"RP情報利用拠点/\nCS管理拠点"_s << u"A、B、C"_s;
        QTest::newRow("display only") << Flag(true) << Flag(false) << Names(QStringList{u"A"_s}) << u"RP情報利用拠点"_s
                                      << u"A"_s;
        // An absent flag reads like a false one, and an empty member list gives an empty cell,
        // just as the absent list in the last row does.
        QTest::newRow("cs only") << Flag(std::nullopt) << Flag(true) << Names(QStringList()) << u"CS管理拠点"_s
                                 << QString();
        QTest::newRow("neither") << Flag(false) << Flag(false) << Names(QStringList{u"A"_s}) << QString() << u"A"_s;
        QTest::newRow("both absent, no member list")
            << Flag(std::nullopt) << Flag(std::nullopt) << Names(std::nullopt) << QString() << QString();
    }
    void cellTexts()
    {
        QFETCH(Flag, display);
        QFETCH(Flag, management);
        QFETCH(Names, members);
        QFETCH(QString, kind);
        QFETCH(QString, memberCell);
        // The group under test stands in the second row, behind a fixed one, so that a cell read
        // from the wrong row would be noticed.
        _rig->server.groups = {group(1, u"先頭"_s, true, false, QStringList{u"X"_s}),
                               group(2, u"多摩地区"_s, display, management, members)};
        auto *page = _rig->openPage<LocationGroupPage>();
        QTRY_COMPARE(page->findChild<hv::ManagementListView *>()->shown(), hv::ManagementListView::Shown::rows);
        const auto cell = [page](const QString &key, int row) { return listOf(page)->cellText(row, key); };
        QCOMPARE(cell(u"locationGroupName"_s, 1), u"多摩地区"_s);
        QCOMPARE(cell(u"groupTypeDisplayName"_s, 1), kind);
        QCOMPARE(cell(u"locationsName"_s, 1), memberCell);
        QCOMPARE(cell(u"locationsName"_s, 0), u"X"_s);
    }

    // Only a save fetches the list again after the form; any close of the deletion does.
    void reloadsAfterItsDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<DialogActionType>("result");
        // Fetches that follow the closing of the dialog, not counting the one made when the page
        // opened.
        QTest::addColumn<int>("fetches");

        QTest::newRow("registered") << u"登録"_s << DialogActionType::add << 1;
        QTest::newRow("register cancelled") << u"登録"_s << DialogActionType::cancel << 0;
        QTest::newRow("edited") << u"編集"_s << DialogActionType::modify << 1;
        QTest::newRow("edit cancelled") << u"編集"_s << DialogActionType::cancel << 0;
        QTest::newRow("deleted") << u"削除"_s << DialogActionType::delete_ << 1;
        // Unlike the two forms, the deletion leads to a fetch even when it is cancelled.
        QTest::newRow("deletion cancelled") << u"削除"_s << DialogActionType::cancel << 1;
    }
    void reloadsAfterItsDialogs()
    {
        QFETCH(QString, button);
        QFETCH(DialogActionType, result);
        QFETCH(int, fetches);
        LocationGroupPage *page = openWithGroups();
        QCOMPARE(_rig->calls(kGroupList), 1);
        if (button == u"登録"_s) {
            QTest::mouseClick(page->findChild<hv::ManagementListView *>()->registerButton(), Qt::LeftButton);
            QTRY_VERIFY(_rig->topAs<hv::AddLocationGroupPage>());
        } else if (button == u"編集"_s) {
            QVERIFY(hv::test::clickRowButton(listOf(page), 1, button));
            QTRY_VERIFY(_rig->topAs<hv::EditingLocationGroupPage>());
            // The name proves that the form was filled from the clicked row, 1, and not from the
            // first one.
            QTRY_COMPARE(_rig->topAs<hv::EditingLocationGroupPage>()->form().state().name, u"埼玉連携"_s);
        } else {
            QVERIFY(hv::test::clickRowButton(listOf(page), 1, button));
            QTRY_VERIFY(_rig->topAs<hv::DeleteLocationGroupPage>());
        }
        QCOMPARE(_rig->dialogs().size(), 1);
        QVERIFY(_rig->dialogs().first().endsWith(u"(fixed)"_s));
        // Closes the dialog with the result under test and without a save, so the page's reaction
        // depends on that result alone.
        _rig->closeTop(result);
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(page));
        QTRY_COMPARE(_rig->calls(kGroupList), 1 + fetches);
        QTest::qWait(0);
        // Where no fetch is expected, the wait above succeeds at once and proves little. After
        // pending events have run, the second look would catch a fetch that came late.
        QCOMPARE(_rig->calls(kGroupList), 1 + fetches);
    }

    // The deletion shows the member list on at most three lines, the last cut where the list goes on.
    void deletionCutsTheMembersAtThreeLines_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");

        QTest::newRow("two") << 2 << 1 << false;
        // Forty names do not fit on three lines, so the third must end in an ellipsis; two names
        // fit on one line and must not.
        QTest::newRow("forty") << 40 << 3 << true;
    }
    void deletionCutsTheMembersAtThreeLines()
    {
        QFETCH(int, members);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QStringList names;
        for (int i = 1; i <= members; ++i) {
            names << u"第%1拠点"_s.arg(i);
        }
        _rig->server.groups = {group(1, u"多摩地区"_s, true, true, names)};
        LocationGroupPage *page = _rig->openPage<LocationGroupPage>();
        QTRY_COMPARE(page->findChild<hv::ManagementListView *>()->shown(), hv::ManagementListView::Shown::rows);
        QVERIFY(hv::test::clickRowButton(listOf(page), 0, u"削除"_s));
        QTRY_VERIFY(_rig->topAs<hv::DeleteLocationGroupPage>());
        auto *dialog = _rig->topAs<hv::DeleteLocationGroupPage>();
        auto *value = dialog->findChild<hv::ElidedLabel *>();
        // The label keeps the full text. Cutting affects only the lines it shows, which are
        // checked next.
        QCOMPARE(value->text(), names.join(u"、"_s));
        // How the text breaks depends on the label's width, which is known once the dialog has
        // been laid out, hence the waiting check.
        QTRY_COMPARE(value->visibleLines().size(), lines);
        QCOMPARE(value->visibleLines().last().endsWith(u'…'), cut);
        // The label must be exactly as high as its lines need at this width: less would clip the
        // last line, more would leave a gap.
        QCOMPARE(value->height(), value->heightForWidth(value->width()));
        QVERIFY(value->width() <= dialog->findChild<QWidget *>(u"deleteRows"_s)->width());
    }

    void deletionShowsTheGroupAndItsRefusal_data()
    {
        QTest::addColumn<hv::test::Answer>("answer");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("items");

        QTest::newRow("two attributes") << hv::test::Answer(hv::test::refusal(
                                               u"LocationGroupReferenceExist"_s,
                                               {{u"accoutAttributeNames"_s, QJsonArray{u"多摩本部"_s, u"予備属性"_s}}}))
                                        << u"2件"_s << u"多摩本部, 予備属性"_s;
        // A refusal without the list of names still opens the list page, with a count of 1 and a
        // message in place of the names.
        QTest::newRow("no list") << hv::test::Answer(hv::test::refusal(u"LocationGroupReferenceExist"_s)) << u"1件"_s
                                 << u"エラー内容の取得に失敗しました。"_s;
    }
    void deletionShowsTheGroupAndItsRefusal()
    {
        QFETCH(hv::test::Answer, answer);
        QFETCH(QString, count);
        QFETCH(QString, items);
        LocationGroupPage *page = openWithGroups();
        QVERIFY(hv::test::clickRowButton(listOf(page), 0, u"削除"_s));
        QTRY_VERIFY(_rig->topAs<hv::DeleteLocationGroupPage>());
        auto *dialog = _rig->topAs<hv::DeleteLocationGroupPage>();
        // The same group shows its kinds on one line here, whereas the list cell has a line break
        // after the slash.
        QCOMPARE(dialog->findChild<QLabel *>(u"groupTypeDisplayName"_s)->text(), u"RP情報利用拠点/CS管理拠点"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"locationGroupName"_s)->text(), u"多摩地区"_s);

        // The refusal has to be queued before the click, which sends the request for it.
        _rig->server.deletions.push_back(answer);
        QTest::mouseClick(dialog->findChild<hv::DeleteButton *>(u"deleteLocationGroupButtonKey"_s), Qt::LeftButton);
        QTRY_VERIFY(_rig->topAs<hv::ListErrorPage>());
        // Row 0 is the group with id 1, so exactly one request with that id must have gone out.
        QCOMPARE(_rig->server.callsStartingWith(u"DELETE"_s), QStringList{u"DELETE location-groups/1"_s});
        auto *refusal = _rig->topAs<hv::ListErrorPage>();
        QVERIFY(refusal->findChild<hv::ElidedLabel *>(u"items"_s)->text() == items);
        const QList<QLabel *> labels = refusal->findChildren<QLabel *>();
        // The count is looked for by its text among all labels of the page, so this does not
        // depend on the label's object name.
        QVERIFY(
            std::any_of(labels.cbegin(), labels.cend(), [&count](QLabel *label) { return label->text() == count; }));
        QVERIFY(_rig->dialogs().last().endsWith(u"ListErrorPage (fixed)"_s));
        QTest::mouseClick(refusal->findChild<QAbstractButton *>(u"closeButton"_s), Qt::LeftButton);
        // Closing the refusal leads back to the deletion dialog, which has stayed open beneath it.
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(dialog));

        // Cancel after the refusal: the page fetches the list all the same.
        QTest::mouseClick(dialog->findChild<hv::GradientButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(page));
        // One fetch from opening the page and one after the dialog closed, although nothing was
        // deleted.
        QTRY_COMPARE(_rig->calls(kGroupList), 2);
    }
};

// The page and its dialogs are widgets, so the test needs the QApplication that this macro sets
// up.
QTEST_MAIN(TestLocationGroupPage)
#include "tst_location_group_page.moc"
