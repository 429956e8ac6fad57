// Groups and attributes against the development server in this process, through the screens: a group made,
// renamed and refused, an attribute made and changed, the refusals of the demo group 1 and attribute 1, and
// the cleaning up; the server's log holds each write with its status, each followed by a list fetch.
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "dev_server.h"
#include "model/api/app_dio.h"
#include "platform/http/server_origins.h"
#include "support/admin_screen_rig.h"
#include "support/management_list_rows.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/account_attribute/account_attribute_page.h"
#include "ui/account_attribute/delete_account_attribute_page.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/location_group/delete_location_group_page.h"
#include "ui/location_group/location_chip.h"
#include "ui/location_group/location_group_form_dialog.h"
#include "ui/location_group/location_group_page.h"

using namespace Qt::StringLiterals;
using hv::AttributeBox;
using hv::test::AdminScreenRig;

namespace {

// Upper bound in milliseconds for a single wait. The waits poll and return as soon as their
// condition holds, so the full 30 seconds are spent only when something fails.
constexpr int kLimitMs = 30000;

// Sends one press and release per character straight to the field, with the character as the
// event's text and no real key code, so Japanese text needs no input method. Nothing is cleared
// first: the text goes in at the cursor, which is how "改" typed into a field holding "新規グループ"
// yields "新規グループ改".
void type(QLineEdit *edit, const QString &text)
{
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

void pick(QComboBox *box, const QString &name)
{
    // The entries may arrive after the dialog is shown, so the name has to be listed before its
    // index is used.
    QTRY_VERIFY_WITH_TIMEOUT(box->findText(name) >= 0, kLimitMs);
    // QComboBox sends this signal only for a choice made by the user, not for a change of index
    // from code, so it is emitted by hand. The popup need not be open.
    emit box->activated(box->findText(name));
}

// Searches the page's whole widget tree and gives nullptr when there is no list. rowCount() copes
// with that; callers that use the result directly need a page that has one.
hv::ManagementListView *listOf(QWidget *page)
{
    return page->findChild<hv::ManagementListView *>();
}

// Counts rows only while the list is showing rows. In any other state, or without a list, the
// answer is 0, so a wait for "more than n rows" cannot pass before the rows are on display.
int rowCount(QWidget *page)
{
    const hv::ManagementListView *list = listOf(page);
    return list && list->shown() == hv::ManagementListView::Shown::rows ? list->rowCount() : 0;
}

QString cell(QWidget *page, const QString &key, int row)
{
    return row < rowCount(page) ? listOf(page)->cellText(row, key) : u"<none>"_s;
}

// Presses the row button of that label in the row whose cell `key` reads `name`.
bool clickRowButton(QWidget *page, const QString &key, const QString &name, const QString &label)
{
    return hv::test::clickRowButton(listOf(page), listOf(page)->rowWhere(key, name), label);
}

} // namespace

// One server serves the whole run, while the rig with its window and pages is made inside the test
// slot. The helpers below wait on the rig's topmost page and read the server's log from a movable
// mark, so each step can be checked by what is on screen and by what was requested.
class TestGroupsAndAttributesFlow final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<hv::dev::DevServer> _server;
    std::optional<AdminScreenRig> _rig;
    // Index into the server's log of the first request that belongs to the current step; earlier
    // entries are ignored by requests().
    int _logged = 0;

    // "METHOD path status" of the requests since `_logged`, joined by "|"; step() moves the mark on.
    QString requests() const
    {
        QStringList lines;
        const QList<hv::dev::LoggedRequest> &all = _server->requests();
        for (qsizetype i = _logged; i < all.size(); ++i) {
            const hv::dev::LoggedRequest &request = all.at(i);
            // One entry reads, for example, "PATCH /heli/api/v1/location-groups 409".
            lines << QString::fromLatin1(request.method + ' ' + request.path + ' ' +
                                         QByteArray::number(request.status));
        }
        // The separator lets a search test adjacency: "POST <path> 200|GET <path>" matches only if
        // the fetch is the very next request after the write. A pattern that ends in the path
        // leaves the status of that fetch unchecked.
        return lines.join(u'|');
    }
    // Call this once the expected requests of a step are in the log; one that arrives later would
    // be counted in the next step.
    void step() { _logged = static_cast<int>(_server->requests().size()); }
    void waitForTop(QWidget *widget) { QTRY_COMPARE_WITH_TIMEOUT(_rig->top(), widget, kLimitMs); }
    template <class T>
    T *waitFor()
    {
        // The wait keeps the event loop running, so the page can open meanwhile. On a timeout the
        // program aborts, because callers use the pointer at once and QVERIFY cannot be used in a
        // function that returns a value.
        if (!QTest::qWaitFor([this] { return _rig->topAs<T>() != nullptr; }, kLimitMs)) {
            qFatal("%s did not show", T::staticMetaObject.className());
        }
        return _rig->topAs<T>();
    }
    // Keeps a picture of the window, to look at.
    void shot(const QString &name)
    {
        // Layout requests travel as posted events; let them settle before the picture.
        QTest::qWait(100);
        const QString path = QStringLiteral(HV_SCREENSHOTS) + u'/' + name + u".png"_s;
        // Saving does not create the directory, so a missing one fails here. A picture of the same
        // name is replaced.
        QVERIFY(_rig->navigator().window()->grab().save(path));
    }
    void closeListError()
    {
        auto *refusal = waitFor<hv::ListErrorPage>();
        QTest::mouseClick(refusal->findChild<QAbstractButton *>(u"closeButton"_s), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        hv::installAppLookAndFeel(*qApp);
        _server = std::make_unique<hv::dev::DevServer>();
        // Port 0 lets the system choose free ports, so runs do not collide; the real origins are
        // read back from the server afterwards.
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 5}));
    }
    void cleanupTestCase()
    {
        // The rig goes first, so that no page is left when the origins are reset and the server
        // disappears.
        _rig.reset();
        hv::ServerOrigins::use({}, {});
        _server.reset();
    }

    // A single slot, because the steps build on each other: later ones address the group and
    // attribute made earlier by name, row and id, and rely on the log mark left by the step
    // before.
    void groupsAndAttributesThroughTheScreens()
    {
        hv::ServerOrigins::use(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        const QString token = QString::fromLatin1(_server->issueToken());
        // The first callback hands out a new Auth with the issued token on each call; the token is
        // captured by value. The second is a coroutine that finishes at once and does nothing.
        hv::SessionAccess session{[token] { return std::make_shared<const hv::Auth>(hv::Auth{.accessToken = token}); },
                                  []() -> QCoro::Task<void> { co_return; }};
        _rig.emplace(std::vector{hv::dioProvider.overrideWithValue(hv::AppDio::create(std::move(session)))}, false);
        step();
        const QString groups = u"/heli/api/v1/location-groups"_s;
        const QString attributes = u"/heli/api/v1/account-attributes"_s;

        // A group of bases 2 and 4 with both kinds.
        auto *groupPage = _rig->openPage<hv::LocationGroupPage>();
        // Four groups are there at the start, in rows 0 to 3, so the new one is expected in row 4.
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(groupPage) > 3, kLimitMs);
        shot(u"location_group_page"_s);
        QTest::mouseClick(groupPage->findChild<hv::GradientButton *>(), Qt::LeftButton);
        auto *add = waitFor<hv::AddLocationGroupPage>();
        type(add->findChild<QLineEdit *>(u"locationGroupFieldKey"_s), u"新規グループ"_s);
        for (QLabel *label : add->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s)) {
            QTest::mouseClick(label, Qt::LeftButton);
        }
        pick(add->picker()->box(), u"西東京市消防署"_s);
        pick(add->picker()->box(), u"相模原市消防署"_s);
        // Three more bases are picked only to be taken off again below, which fills the form with
        // five chips for the picture and exercises their removal.
        for (const QString &name : {u"八王子市消防署"_s, u"川越市消防署"_s, u"千葉市消防署"_s}) {
            pick(add->picker()->box(), name);
        }
        shot(u"location_group_form_chips"_s);
        add->picker()->box()->showPopup();
        shot(u"location_group_form_picker_open"_s);
        add->picker()->box()->hidePopup();
        for (const QString &name : {u"八王子市消防署"_s, u"川越市消防署"_s, u"千葉市消防署"_s}) {
            // The chips are looked up afresh for each name, and the loop is left right after the
            // click, since the click removes a chip and the list just walked may then hold a dead
            // pointer.
            for (hv::LocationChip *chip : add->findChildren<hv::LocationChip *>()) {
                if (chip->findChild<QLabel *>()->text() == name) {
                    QTest::mouseClick(chip, Qt::LeftButton);
                    break;
                }
            }
        }
        // Five picked less three removed leaves the two bases the group is meant to have.
        QCOMPARE(add->findChildren<QLabel *>(u"locationChipName"_s).size(), 2);
        QTest::mouseClick(add->findChild<hv::GradientButton *>(u"addLocationGroupButtonKey"_s), Qt::LeftButton);
        waitForTop(groupPage);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(groupPage) > 4, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"POST "_s + groups + u" 200|GET "_s + groups), kLimitMs);
        step();

        // Renamed.
        QVERIFY(clickRowButton(groupPage, u"locationGroupName"_s, u"新規グループ"_s, u"編集"_s));
        auto *edit = waitFor<hv::EditingLocationGroupPage>();
        // The stored bases may show up later than the dialog itself, so both chips are awaited
        // before anything is changed or applied.
        QTRY_COMPARE_WITH_TIMEOUT(edit->findChildren<QLabel *>(u"locationChipName"_s).size(), 2, kLimitMs);
        type(edit->findChild<QLineEdit *>(u"editingLocationGroupFieldKey"_s), u"改"_s);
        QTest::mouseClick(edit->findChild<hv::GradientButton *>(u"editingLocationGroupButtonKey"_s), Qt::LeftButton);
        waitForTop(groupPage);
        QTRY_VERIFY_WITH_TIMEOUT(cell(groupPage, u"locationGroupName"_s, 4) == u"新規グループ改"_s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"PATCH "_s + groups + u" 200|GET "_s + groups), kLimitMs);
        step();

        // Group 1 loses its display kind while attribute 1 uses it: refused with the attribute's name.
        QVERIFY(clickRowButton(groupPage, u"locationGroupName"_s, u"多摩地区"_s, u"編集"_s));
        edit = waitFor<hv::EditingLocationGroupPage>();
        QTRY_COMPARE_WITH_TIMEOUT(edit->findChildren<QLabel *>(u"locationChipName"_s).size(), 2, kLimitMs);
        QTest::mouseClick(edit->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s).at(0), Qt::LeftButton);
        QTest::mouseClick(edit->findChild<hv::GradientButton *>(u"editingLocationGroupButtonKey"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(waitFor<hv::ListErrorPage>()->findChild<hv::ElidedLabel *>(u"items"_s)->text(),
                                  u"多摩本部"_s, kLimitMs);
        shot(u"location_group_kind_refusal"_s);
        closeListError();
        waitForTop(edit);
        // The refusal leaves the edit dialog open with its change unsaved, so it is closed by its
        // cancel button.
        QTest::mouseClick(edit->cancelButton(), Qt::LeftButton);
        waitForTop(groupPage);
        QVERIFY2(requests().contains(u"PATCH "_s + groups + u" 409"_s), qPrintable(requests()));
        // A refused edit does not fetch the list again, unlike the refused deletions further down.
        // This holds only because the mark was moved after the previous step's fetch had been
        // logged.
        QVERIFY2(!requests().contains(u"GET "_s + groups), qPrintable(requests()));
        step();

        // An attribute on base 2 with the new group in both roles, then changed.
        auto *attributePage = _rig->openPage<hv::AccountAttributePage>();
        // Three attributes exist at first, in rows 0 to 2; the new one becomes row 3.
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(attributePage) > 2, kLimitMs);
        shot(u"account_attribute_page"_s);
        QTest::mouseClick(attributePage->findChild<QAbstractButton *>(u"registerButton"_s), Qt::LeftButton);
        auto *addAttribute = waitFor<hv::AddAccountAttributePage>();
        pick(addAttribute->dropdown(AttributeBox::location)->box(), u"西東京市消防署"_s);
        pick(addAttribute->dropdown(AttributeBox::rpGroup)->box(), u"新規グループ改"_s);
        pick(addAttribute->dropdown(AttributeBox::csGroup)->box(), u"新規グループ改"_s);
        shot(u"account_attribute_form"_s);
        QTest::mouseClick(addAttribute->findChild<hv::GradientButton *>(u"applyButton"_s), Qt::LeftButton);
        waitForTop(attributePage);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(attributePage) > 3, kLimitMs);
        QCOMPARE(cell(attributePage, u"name"_s, 3), u"西東京市消防署"_s);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"POST "_s + attributes + u" 200|GET "_s + attributes), kLimitMs);
        step();

        QVERIFY(hv::test::clickRowButton(listOf(attributePage), 3, u"編集"_s));
        auto *editAttribute = waitFor<hv::EditingAccountAttributePage>();
        // Both boxes must show the stored values before one of them is changed.
        QTRY_COMPARE_WITH_TIMEOUT(editAttribute->dropdown(AttributeBox::rpGroup)->box()->currentText(),
                                  u"新規グループ改"_s, kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(editAttribute->dropdown(AttributeBox::location)->box()->currentText(),
                                  u"西東京市消防署"_s, kLimitMs);
        pick(editAttribute->dropdown(AttributeBox::rpGroup)->box(), u"埼玉連携"_s);
        // A click on a disabled button has no effect and would surface only as a timeout in the
        // next wait.
        QVERIFY(editAttribute->findChild<hv::GradientButton *>(u"applyButton"_s)->isEnabled());
        QTest::mouseClick(editAttribute->findChild<hv::GradientButton *>(u"applyButton"_s), Qt::LeftButton);
        waitForTop(attributePage);
        QTRY_COMPARE_WITH_TIMEOUT(cell(attributePage, u"rpGroup"_s, 3), u"埼玉連携"_s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"PATCH "_s + attributes + u" 200|GET "_s + attributes), kLimitMs);
        step();

        // Attribute 1 is held by users: refused with their IDs; the list is fetched again all the same.
        QVERIFY(hv::test::clickRowButton(listOf(attributePage), 0, u"削除"_s));
        auto *deleteAttribute = waitFor<hv::DeleteAccountAttributePage>();
        shot(u"account_attribute_delete"_s);
        QTest::mouseClick(deleteAttribute->deleteButton(), Qt::LeftButton);
        const QString users = waitFor<hv::ListErrorPage>()->findChild<hv::ElidedLabel *>(u"items"_s)->text();
        // The order of the two IDs is not fixed, so either one is accepted.
        QVERIFY2(users == u"demo-cs, demo-general"_s || users == u"demo-general, demo-cs"_s, qPrintable(users));
        shot(u"account_attribute_refusal"_s);
        closeListError();
        waitForTop(deleteAttribute);
        QTest::mouseClick(deleteAttribute->findChild<hv::GradientButton *>(u"cancelButton"_s), Qt::LeftButton);
        waitForTop(attributePage);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"DELETE "_s + attributes + u"/1 409|GET "_s + attributes),
                                 kLimitMs);
        step();

        // Group 1 is used by attributes: refused with their names.
        _rig->navigator().close(attributePage);
        waitForTop(groupPage);
        QVERIFY(clickRowButton(groupPage, u"locationGroupName"_s, u"多摩地区"_s, u"削除"_s));
        auto *deleteGroup = waitFor<hv::DeleteLocationGroupPage>();
        shot(u"location_group_delete"_s);
        QTest::mouseClick(deleteGroup->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(waitFor<hv::ListErrorPage>()->findChild<hv::ElidedLabel *>(u"items"_s)->text(),
                                  u"多摩本部"_s, kLimitMs);
        shot(u"location_group_delete_refusal"_s);
        closeListError();
        waitForTop(deleteGroup);
        QTest::mouseClick(deleteGroup->findChild<hv::GradientButton *>(u"cancelButton"_s), Qt::LeftButton);
        waitForTop(groupPage);
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains(u"DELETE "_s + groups + u"/1 409|GET "_s + groups), kLimitMs);
        step();

        // The new attribute goes, then the new group.
        attributePage = _rig->openPage<hv::AccountAttributePage>();
        // The page is a new one and loads its rows again; an empty rectangle means there is no
        // button in row 3 to click yet.
        QTRY_VERIFY_WITH_TIMEOUT(!listOf(attributePage)->buttonRect(3, u"削除"_s).isEmpty(), kLimitMs);
        // The attribute has to go first: it still holds the new group in its csGroup box, and a
        // group in use is refused, as seen above.
        QVERIFY(hv::test::clickRowButton(listOf(attributePage), 3, u"削除"_s));
        QTest::mouseClick(waitFor<hv::DeleteAccountAttributePage>()->deleteButton(), Qt::LeftButton);
        waitForTop(attributePage);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(attributePage) <= 3, kLimitMs);
        _rig->navigator().close(attributePage);
        waitForTop(groupPage);
        QVERIFY(clickRowButton(groupPage, u"locationGroupName"_s, u"新規グループ改"_s, u"削除"_s));
        QTest::mouseClick(waitFor<hv::DeleteLocationGroupPage>()->deleteButton(), Qt::LeftButton);
        waitForTop(groupPage);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(groupPage) <= 4, kLimitMs);
        // The reload after a deletion may still be on its way when the row is gone.
        QTRY_VERIFY2_WITH_TIMEOUT(requests().contains(u"DELETE "_s + attributes + u"/4 200|GET "_s + attributes),
                                  qPrintable(requests()), kLimitMs);
        // The mark has not moved since the refused group deletion, so both deletions are searched
        // for in one stretch of the log. The ids follow from the counts: attribute 4 came after
        // three, group 5 after four.
        QTRY_VERIFY2_WITH_TIMEOUT(requests().contains(u"DELETE "_s + groups + u"/5 200|GET "_s + groups),
                                  qPrintable(requests()), kLimitMs);
    }
};

// Widgets need a QApplication, which this macro creates before running the slots.
QTEST_MAIN(TestGroupsAndAttributesFlow)
#include "tst_groups_and_attributes_flow.moc"
