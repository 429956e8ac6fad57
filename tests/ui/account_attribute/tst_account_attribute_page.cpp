// The attribute list page and the attribute deletion: keys and cells, a failure always shown as a failure,
// which dialog results fetch the list again, and the deletion's refusal.
#include <algorithm>
#include <memory>

#include <QLabel>
#include <QTest>

#include "state/detach.h"
#include "support/admin_screen_rig.h"
#include "support/management_list_rows.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/account_attribute/account_attribute_page.h"
#include "ui/account_attribute/delete_account_attribute_page.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/kit/management_list_view.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountAttributePage;
using hv::DialogActionType;
using hv::LocationGroup;
using hv::test::AdminScreenRig;

namespace {

// The two group flags are left unset; the tests here look only at the names.
std::shared_ptr<LocationGroup> group(qint64 id, const QString &name)
{
    return std::make_shared<LocationGroup>(LocationGroup{.locationGroupId = id, .locationGroupName = name});
}

// The first row has both groups and the second has none, so one list covers filled and empty
// cells. The second row's id, 2, is the one expected in the deletion request.
QList<AccountAttribute> twoAttributes()
{
    return {AccountAttribute{.accountAttributeId = 1,
                             .accountAttributeName = u"多摩本部"_s,
                             .rendezvousPointDisplayGroup = group(1, u"多摩地区"_s),
                             .csManagementGroup = group(3, u"首都圏全域"_s)},
            AccountAttribute{.accountAttributeId = 2, .accountAttributeName = u"川越本部"_s}};
}

// The key under which the list requests are counted; it must match the recorded call exactly.
const QString kList = u"GET account-attributes"_s;

} // namespace

Q_DECLARE_METATYPE(DialogActionType)

class TestAccountAttributePage final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can build a new rig for each test and each table row, and cleanup()
    // can destroy it. Calls and dialogs counted by one test never carry over to the next.
    std::optional<AdminScreenRig> _rig;

    hv::ManagementListView *list(QWidget *page) { return page->findChild<hv::ManagementListView *>(); }
    QString cell(QWidget *page, const QString &key, int row) { return list(page)->cellText(row, key); }

    // The answer is set before the page opens, because opening it starts the first fetch. Tests
    // that use this helper therefore begin with one list call already counted.
    AccountAttributePage *openWithRows()
    {
        _rig->server.attributes = twoAttributes();
        auto *page = _rig->openPage<AccountAttributePage>();
        // QTRY_VERIFY returns without a value and cannot be used in a function that returns one.
        // On a timeout this only warns, and the caller's own checks then fail.
        if (!QTest::qWaitFor([&] { return list(page)->shown() == hv::ManagementListView::Shown::rows; })) {
            qWarning("the rows did not show");
        }
        return page;
    }

    // Waits for the error dialog, presses one of its two buttons and returns once that dialog is
    // no longer on top, so calls can follow one another directly.
    void answerRetry(bool retry)
    {
        QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
        auto *dialog = _rig->topAs<hv::ErrorDialog>();
        QVERIFY(_rig->dialogs().last().endsWith(u"ErrorDialog (fixed)"_s));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(retry ? u"retryButton"_s : u"closeButton"_s),
                          Qt::LeftButton);
        // After the click the pointer is only compared, never followed, because the dialog may
        // already be gone.
        QTRY_VERIFY(_rig->top() != static_cast<QWidget *>(dialog));
    }

private slots:
    // Runs once, before the first rig exists, so every page is built with the application's look.
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init() { _rig.emplace(); }
    void cleanup() { _rig.reset(); }

    void rowsCarryTheirKeys()
    {
        AccountAttributePage *page = openWithRows();
        QVERIFY(page->findChild<QWidget *>(u"AccountAttributeListView"_s));
        QVERIFY(page->findChild<QWidget *>(u"AccountAttributeListViewCollumn"_s));
        QVERIFY(page->findChild<QAbstractButton *>(u"registerButton"_s));
        // Cells are looked up by column key and not by position.
        QCOMPARE(cell(page, u"name"_s, 0), u"多摩本部"_s);
        QCOMPARE(cell(page, u"rpGroup"_s, 0), u"多摩地区"_s);
        QCOMPARE(cell(page, u"csGroup"_s, 0), u"首都圏全域"_s);
        // Without groups the cells are empty.
        QCOMPARE(cell(page, u"name"_s, 1), u"川越本部"_s);
        QCOMPARE(cell(page, u"rpGroup"_s, 1), QString());
        QCOMPARE(cell(page, u"csGroup"_s, 1), QString());
        // Checked on the row without groups: empty cells must not cost it its buttons.
        for (const QString &button : {u"編集"_s, u"削除"_s}) {
            QVERIFY2(!list(page)->buttonRect(1, button).isEmpty(), qPrintable(button));
        }
        // Equal cells: the three columns start at equal distances.
        const auto left = [this, page](const QString &key) { return list(page)->cellRect(0, key).left(); };
        QCOMPARE(left(u"csGroup"_s) - left(u"rpGroup"_s), left(u"rpGroup"_s) - left(u"name"_s));
    }

    // Every failed fetch is a failure with its own retry dialog, never an empty list.
    void everyFailureAsksToRetry()
    {
        // Each fetch takes one queued answer. The first fetch and the first retry fail, and the
        // second retry finds the queue empty and gets the list, which makes three calls.
        _rig->server.attributeLists = {hv::test::networkFailure(), hv::test::networkFailure()};
        auto *page = _rig->openPage<AccountAttributePage>();
        answerRetry(true);
        answerRetry(true);
        QTRY_COMPARE(list(page)->shown(), hv::ManagementListView::Shown::rows);
        QCOMPARE(_rig->calls(kList), 3);

        // A success in between: the next failure asks again.
        _rig->server.attributeLists = {hv::test::networkFailure()};
        // Starts the fetch on the notifier itself, not through the page. The page must still react
        // to the failure; nothing here waits for the fetch, hence detach.
        hv::detach(_rig->container().notifier(hv::accountAttributeProvider).fetch());
        answerRetry(false);
        // Declining the retry leaves the list empty, without the earlier rows. The count of three
        // dialogs is two from the first round and one from this.
        QCOMPARE(list(page)->shown(), hv::ManagementListView::Shown::empty);
        QCOMPARE(_rig->dialogs().filter(u"ErrorDialog"_s).size(), 3);
    }

    // The last column counts the fetches after the first one. Cancelling a registration or an edit
    // fetches nothing, but leaving the deletion dialog fetches once even when cancelled.
    void reloadsAfterItsDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<DialogActionType>("result");
        QTest::addColumn<int>("fetches");

        QTest::newRow("registered") << u"registerButton"_s << DialogActionType::add << 1;
        QTest::newRow("register cancelled") << u"registerButton"_s << DialogActionType::cancel << 0;
        QTest::newRow("edited") << u"編集"_s << DialogActionType::modify << 1;
        QTest::newRow("edit cancelled") << u"編集"_s << DialogActionType::cancel << 0;
        QTest::newRow("deleted") << u"削除"_s << DialogActionType::delete_ << 1;
        QTest::newRow("deletion cancelled") << u"削除"_s << DialogActionType::cancel << 1;
    }
    void reloadsAfterItsDialogs()
    {
        QFETCH(QString, button);
        QFETCH(DialogActionType, result);
        QFETCH(int, fetches);
        AccountAttributePage *page = openWithRows();
        // The register button is a widget of the page, while the row buttons belong to the list
        // and are clicked through a helper by row and label.
        if (button == u"registerButton"_s) {
            QTest::mouseClick(page->findChild<QAbstractButton *>(button), Qt::LeftButton);
        } else {
            QVERIFY(hv::test::clickRowButton(list(page), 0, button));
        }
        QTRY_COMPARE(_rig->dialogs().size(), 1);
        QVERIFY(_rig->dialogs().first().endsWith(u"(fixed)"_s));
        // Closes the dialog with the given result directly, so only the page's reaction to that
        // result is tested.
        _rig->closeTop(result);
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(page));
        QTRY_COMPARE(_rig->calls(kList), 1 + fetches);
        // In the rows that expect no fetch the count is right from the start and the wait above
        // ends at once. One more turn of the event loop lets an unwanted fetch show itself before
        // the second check.
        QTest::qWait(0);
        QCOMPARE(_rig->calls(kList), 1 + fetches);
    }

    void aRefusedDeletionListsTheUsers()
    {
        AccountAttributePage *page = openWithRows();
        // Row 1 is attribute 2, which has no groups, so both group labels in the dialog must be
        // empty.
        QVERIFY(hv::test::clickRowButton(list(page), 1, u"削除"_s));
        QTRY_VERIFY(_rig->topAs<hv::DeleteAccountAttributePage>());
        auto *dialog = _rig->topAs<hv::DeleteAccountAttributePage>();
        QCOMPARE(dialog->findChild<QLabel *>(u"accountAttributeName"_s)->text(), u"川越本部"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"rendezvousPointDisplayGroup"_s)->text(), QString());
        QCOMPARE(dialog->findChild<QLabel *>(u"csManagementGroup"_s)->text(), QString());
        QCOMPARE(dialog->findChild<QWidget *>(u"deleteRows"_s)->width(), 432);

        // Queued before the click so that it is there when the request asks for its answer.
        _rig->server.deletions.push_back(
            hv::test::refusal(u"AccountAttributeReferenceExist"_s,
                              {{u"userIds"_s, QJsonArray{u"demo-cs"_s, u"demo-general"_s, u"u3"_s}}}));
        QTest::mouseClick(dialog->findChild<hv::DeleteButton *>(u"deleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(_rig->topAs<hv::ListErrorPage>());
        QCOMPARE(_rig->server.callsStartingWith(u"DELETE"_s), QStringList{u"DELETE account-attributes/2"_s});
        auto *refusal = _rig->topAs<hv::ListErrorPage>();
        // The user ids are joined into one text, and their number, 3, appears in a label of its
        // own.
        QCOMPARE(refusal->findChild<hv::ElidedLabel *>(u"items"_s)->text(), u"demo-cs, demo-general, u3"_s);
        const QList<QLabel *> labels = refusal->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return label->text() == u"3件"_s; }));
        QTest::mouseClick(refusal->findChild<QAbstractButton *>(u"closeButton"_s), Qt::LeftButton);
        // Closing the refusal leads back to the deletion dialog, not to the page; the same dialog
        // must be on top again.
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(dialog));

        QTest::mouseClick(dialog->findChild<hv::GradientButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(page));
        // One fetch on opening and one after the deletion dialog closes, although nothing was
        // deleted.
        QTRY_COMPARE(_rig->calls(kList), 2);
    }
};

// These tests show widgets and click them, so they need a full GUI application.
QTEST_MAIN(TestAccountAttributePage)
#include "tst_account_attribute_page.moc"
