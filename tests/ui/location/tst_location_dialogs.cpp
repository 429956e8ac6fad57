// The base form dialog and the base deletion: the bodies they send, the refusals they explain, the generic
// failure, the busy overlay, and the input filters of the form's boxes.
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "state/detach.h"
#include "state/form/text_controller.h"
#include "support/admin_rig.h"
#include "ui/common/elided_label.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/location/add_modify_location_notifier.h"
#include "ui/location/add_modify_location_page.h"
#include "ui/location/delete_location_error_page.h"
#include "ui/location/delete_location_page.h"
#include "ui/location/editing_location_notifier.h"

using namespace Qt::StringLiterals;
using hv::Location;
using hv::test::AdminRig;

namespace {

// Upper bound for the polling QTRY checks. They go on as soon as their condition holds, so a
// passing run doesn't use the time up.
constexpr int kLimitMs = 5000;
using SaveReply = std::function<hv::Result<std::shared_ptr<Location>>()>;
using DeleteReply = std::function<hv::Result<void>()>;

// A complete base, built anew at each call, so a test may spoil one field (an unknown prefecture
// code, a missing latitude) without touching another test's data. The id 4 comes back in the PATCH
// body and in the list of deleted ids.
std::shared_ptr<Location> fullBase()
{
    auto location = std::make_shared<Location>();
    location->locationId = 4;
    location->locationName = u"相模原"_s;
    location->prefectureCode = u"13"_s;
    location->prefectureName = u"東京都"_s;
    location->baseHospitalName = u"相模原病院"_s;
    location->latitudeDms = hv::DegMinSec{35, 34, 17.0};
    location->longitudeDms = hv::DegMinSec{139, 22, 24.0};
    location->managementCodeMajor = u"A"_s;
    location->managementCodeSub = u"B"_s;
    location->flightSpeed = 110;
    return location;
}

// Types into a box as a user does, one character at a time.
void type(QLineEdit *edit, const QString &text)
{
    // Focus goes first because leaving a box has effects of its own: the degree box checks its
    // range then. The text lands at the cursor, so typing 2 after 相模原 gives 相模原2 instead of
    // replacing the name.
    edit->setFocus();
    for (const QChar character : text) {
        // The character travels as the event's text, with no key code, so kana and kanji, which
        // have no Qt::Key of their own, go the same way as digits.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

} // namespace

// Test data columns carry their values through Qt's meta-type system, which these lines register
// the two callables for. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SaveReply)
Q_DECLARE_METATYPE(DeleteReply)

class TestLocationDialogs final : public QObject
{
    Q_OBJECT

private:
    // Optional, so that init() can build a fresh fixture and rig for each test function and data
    // row, and cleanup() can destroy them in a fixed order.
    std::optional<hv::test::AppFixture> _app;
    std::optional<AdminRig> _rig;
    // These two subscriptions stand in for the list page, which isn't open in these tests. They
    // come from the rig's container and have to be closed before the rig goes.
    hv::ProviderSubscription _form;
    hv::ProviderSubscription _list;

    // Looked up at each call instead of being kept, since the container is a new one after every
    // init().
    hv::EditingLocationNotifier &form() { return _rig->container().notifier(hv::editingLocationProvider); }
    QLineEdit *box(const QString &name) { return _rig->shown<QLineEdit>(name); }
    // Opens the form as a route of its own, with no page beneath it, so routes() is 1 while it is
    // up and 0 once it has closed. A null location means adding a base: the form is then left as
    // it stands.
    hv::AddModifyLocationPage *openForm(const std::shared_ptr<const Location> &location)
    {
        auto *dialog = new hv::AddModifyLocationPage(_rig->container(), location);
        _rig->navigator().open(dialog, hv::AddModifyLocationPage::routeOptions());
        if (location) {
            // The form is filled after the dialog has opened, so the boxes have to follow a change
            // of the form's state and can't rely on what it held when they were built.
            form().setupEditingLocation(location);
        }
        // QVERIFY leaves its function with a plain return, which doesn't compile in one that
        // returns a pointer; the lambda gives it a void function to leave. A failure is recorded,
        // but the dialog is still returned and the caller goes on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        return dialog;
    }
    // Like openForm(), but with the route options written out here. The lambda around QVERIFY is
    // there for the same reason.
    hv::DeleteLocationPage *openDeletion(const std::shared_ptr<const Location> &location)
    {
        auto *dialog = new hv::DeleteLocationPage(_rig->container(), location);
        _rig->navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        return dialog;
    }
    bool overlayShown() { return _rig->shown(u"fullScreenProgressIndicator"_s) != nullptr; }

private slots:
    void init()
    {
        // The fixture has to exist before the rig is built on it; cleanup() takes them down the
        // other way round.
        _app.emplace();
        _rig.emplace();
        // The list page's part: it keeps the form and the list.
        _form = _rig->container().listen(hv::editingLocationProvider, [](const auto &, const auto &) {});
        _list = _rig->container().listen(hv::locationNotifierProvider, [](const auto &, const auto &) {});
        // Listening to the list starts its first load. Waiting for it here gives the tests a fixed
        // base line: a count of 1 means no reload, 2 means one.
        QTRY_COMPARE_WITH_TIMEOUT(_rig->repository().fetches, 1, kLimitMs);
    }
    void cleanup()
    {
        // The subscriptions belong to the container inside the rig, so they are closed while it
        // still exists.
        _form.close();
        _list.close();
        _rig.reset();
        _app.reset();
    }

    // Each expected string is the method, a blank and the whole JSON text. It is compared letter
    // by letter, so the order of the keys and the way empty values are written are part of the
    // check.
    void theFormSendsItsBody_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("sent");
        // The name ends in the typed 2, and the seconds 17.0 and 24.0 go out as 17 and 24, without
        // a fraction.
        QTest::newRow("modify: the id first")
            << true
            << uR"(PATCH {"locationId":4,"locationName":"相模原2","prefectureCode":"13","baseHospitalName":"相模原病院",)"
               uR"("latitudeDms":{"degree":35,"minute":34,"second":17},"longitudeDms":{"degree":139,"minute":22,)"
               uR"("second":24},"managementCodeMajor":"A","managementCodeSub":"B","flightSpeed":110})"_s;
        // Untouched boxes show how missing values are sent: null for the parts of a coordinate, an
        // empty string for texts and 0 for the speed.
        QTest::newRow("add: no id") << false
                                    << uR"(POST {"locationName":"新拠点","prefectureCode":"","baseHospitalName":"",)"
                                       uR"("latitudeDms":{"degree":null,"minute":null,"second":null},)"
                                       uR"("longitudeDms":{"degree":null,"minute":null,"second":null},)"
                                       uR"("managementCodeMajor":"","managementCodeSub":"","flightSpeed":0})"_s;
    }

    // A save sends the form as it stands; success closes the dialog, clears the form and reloads the list once.
    void theFormSendsItsBody()
    {
        QFETCH(bool, modify);
        QFETCH(QString, sent);
        openForm(modify ? fullBase() : nullptr);
        if (modify) {
            // A form that still equals the stored base can't be sent. The one typed character is
            // what enables the button for the click below.
            QVERIFY(!_rig->shown<QAbstractButton>(u"doneButton"_s)->isEnabled());
            type(box(u"locationNameInput"_s), u"2"_s);
        } else {
            type(box(u"locationNameInput"_s), u"新拠点"_s);
            // The button waits for a complete form; the body is what counts here.
            form().disable();
            // Does by hand what a tap would do, with the state read after disable(). The task is
            // detached, not awaited, so the test can look at the overlay while the save is under
            // way.
            hv::detach(
                _rig->container().notifier(hv::addModifyLocationProvider).didTapAddOrModifyButton(form().state()));
        }
        if (modify) {
            QVERIFY(_rig->click(u"doneButton"_s));
        }
        // Checked without waiting: the overlay has to be up once the tap has returned, before the
        // next line waits for the dialog to go.
        QVERIFY(overlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 0, kLimitMs);
        QCOMPARE(_rig->repository().sent, QStringList{sent});
        // State and text controller are checked apart because the controller holds a text of its
        // own; if just the state were reset, the next form would open with the old name in its
        // box.
        QCOMPARE(form().state(), hv::EditingLocationEntity());
        QCOMPARE(form().nameEditController()->text(), QString());
        // One load from init() and one after the save. The wait ends the moment the count reaches
        // 2, so events are processed once more below and the count is compared again, which would
        // show a second reload.
        QTRY_COMPARE_WITH_TIMEOUT(_rig->repository().fetches, 2, kLimitMs);
        QCoreApplication::processEvents();
        QCOMPARE(_rig->repository().fetches, 2);
    }

    // The refusal stays set for the whole test, so the second save is refused as well. That makes
    // it possible to see the red line come, go at the tap and come back.
    void aNameInUseShowsTheRedLineUntilTheNextTap()
    {
        _rig->repository().saveReply = [] { return hv::test::refusalOf(u"LocationNameAlreadyInUse"_s); };
        openForm(fullBase());
        QVERIFY(!_rig->shown(u"locationNameInUse"_s));
        type(box(u"locationNameInput"_s), u"X"_s);
        QVERIFY(_rig->click(u"doneButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown(u"locationNameInUse"_s), kLimitMs);
        QVERIFY(!overlayShown());
        // After the refusal the same input can't be sent again, although it stays in the box. The
        // next edit, the Y below, enables the button.
        QVERIFY(!_rig->shown<QAbstractButton>(u"doneButton"_s)->isEnabled());
        QVERIFY(!_rig->dialogs.contains(u"ErrorDialog (fixed)"_s));
        QCOMPARE(box(u"locationNameInput"_s)->text(), u"相模原X"_s);

        type(box(u"locationNameInput"_s), u"Y"_s);
        QVERIFY(_rig->shown<QAbstractButton>(u"doneButton"_s)->isEnabled());
        // The gate holds the reply back. Without it the second refusal could arrive before the
        // checks below and show the line again.
        _rig->repository().saveGate = std::make_shared<hv::test::Gate>();
        QVERIFY(_rig->click(u"doneButton"_s));
        // Hidden while the request runs.
        QVERIFY(!_rig->shown(u"locationNameInUse"_s));
        QVERIFY(overlayShown());
        _rig->repository().saveGate->open();
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown(u"locationNameInUse"_s), kLimitMs);
    }

    // A form that closed while its save ran (its screen replaced) leaves the reply to nobody: the form opened
    // after it neither closes nor shows the overlay when that reply comes.
    void aLateSaveReplyLeavesANewerDialogOpen()
    {
        // Keeps the first save unanswered until the second form is open.
        _rig->repository().saveGate = std::make_shared<hv::test::Gate>();
        hv::AddModifyLocationPage *first = openForm(fullBase());
        type(box(u"locationNameInput"_s), u"2"_s);
        QVERIFY(_rig->click(u"doneButton"_s));
        QVERIFY(overlayShown());
        // Closes the route through the navigator, as a change of screen would, and not through the
        // dialog's own buttons.
        QVERIFY(_rig->navigator().close(first));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 0, kLimitMs);
        // Lets the event loop run once, so that work queued by the close is done before the next
        // form opens.
        QTest::qWait(0);

        hv::AddModifyLocationPage *second = openForm(nullptr);
        _rig->repository().saveGate->open();
        // A fixed wait, because the test expects nothing to happen and there is no condition to
        // poll for.
        QTest::qWait(50);
        // The one body sent is the first form's. The one route left is the second form, which the
        // late reply must not close.
        QCOMPARE(_rig->repository().sent.size(), 1);
        QCOMPARE(_rig->routes(), 1);
        QVERIFY(second->isVisible());
        QVERIFY(!overlayShown());
    }

    // Failures other than the name refusal: a bare status, a body that isn't JSON, a well-formed
    // refusal with a different code, and an exception in place of a reply. All are expected to end
    // in the same generic dialog.
    void anyOtherFailureShowsTheErrorDialogAndKeepsTheInput_data()
    {
        QTest::addColumn<SaveReply>("reply");
        QTest::newRow("500") << SaveReply([] { return hv::test::failureOf(500); });
        QTest::newRow("text body") << SaveReply([] { return hv::test::failureOf(502, "Bad Gateway"); });
        QTest::newRow("another code") << SaveReply(
            [] { return hv::test::refusalOf(u"LocationGroupNameAlreadyInUse"_s); });
        // The return type is spelled out because a lambda that just throws would be deduced as
        // returning void, which doesn't fit SaveReply.
        QTest::newRow("reply that does not decode")
            << SaveReply([]() -> hv::Result<std::shared_ptr<Location>> { throw hv::test::UndecodableReply(); });
    }

    void anyOtherFailureShowsTheErrorDialogAndKeepsTheInput()
    {
        QFETCH(SaveReply, reply);
        _rig->repository().saveReply = reply;
        hv::AddModifyLocationPage *dialog = openForm(fullBase());
        // The 5 goes behind the stored 110 and makes 1105. It enables the button, and it is the
        // input that must still be there after the failure.
        type(box(u"flightSpeedInput"_s), u"5"_s);
        QVERIFY(_rig->click(u"doneButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->dialogs.last(), u"ErrorDialog (fixed)"_s, kLimitMs);
        QVERIFY(!overlayShown());
        QVERIFY(!_rig->shown(u"locationNameInUse"_s));
        QVERIFY(dialog->isVisible());
        QCOMPARE(box(u"flightSpeedInput"_s)->text(), u"1105"_s);
        QVERIFY(!_rig->shown<QAbstractButton>(u"doneButton"_s)->isEnabled());
        QVERIFY(_rig->click(u"closeButton"_s));
        // Closing the error leaves one route, the form. The load count stays at 1, since a failed
        // save must not reload the list.
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        QCOMPARE(_rig->repository().fetches, 1);
    }

    void thePrefectureFollowsTheFormAndTheUsersPick()
    {
        // The code 99 is not among the two prefectures offered, so nothing is selected and the
        // placeholder shows.
        auto unknown = fullBase();
        unknown->prefectureCode = u"99"_s;
        openForm(unknown);
        auto *prefecture = _rig->shown<QComboBox>(u"prefectureDropdown"_s);
        // The entries arrive after the dialog has opened, so the count is polled before the
        // selection is checked.
        QTRY_COMPARE_WITH_TIMEOUT(prefecture->count(), 2, kLimitMs);
        QCOMPARE(prefecture->currentIndex(), -1);
        QCOMPARE(prefecture->placeholderText(), u"都道府県を選択してください"_s);

        // A second setup on the open form has to move the dropdown too, from no selection to 東京都,
        // code 13.
        form().setupEditingLocation(fullBase());
        QCOMPARE(prefecture->currentText(), u"東京都"_s);
        // Only the user's pick changes the form.
        prefecture->setCurrentIndex(0);
        QCOMPARE(form().state().prefectureCode, std::optional<QString>(u"13"_s));
        // QComboBox emits activated when the user picks an entry, not when code calls
        // setCurrentIndex(). The test sends it itself to play the user's part; entry 0 has the
        // code 11, so the form's 13 changes to 11.
        emit prefecture->activated(0);
        QCOMPARE(form().state().prefectureCode, std::optional<QString>(u"11"_s));
        QVERIFY(form().state().isReadyToSend);
    }

    void theCoordinateAndCodeBoxesFilterWhatIsTyped()
    {
        openForm(nullptr);
        // The letter is dropped as it is typed and the digits around it stay: 3, then a, then 5
        // leaves 35.
        type(box(u"latitudeDegInput"_s), u"3a5"_s);
        QCOMPARE(box(u"latitudeDegInput"_s)->text(), u"35"_s);
        QCOMPARE(form().state().latitudeDeg, std::optional<qint64>(35));
        // Unlike the digit boxes, this one loses its whole text at a wrong character: the 1 takes
        // the A with it. The form then holds an empty string, not a missing value.
        type(box(u"managementCodeMajorInput"_s), u"A1"_s);
        QCOMPARE(box(u"managementCodeMajorInput"_s)->text(), QString());
        QCOMPARE(form().state().managementCodeMajor, std::optional<QString>(QString()));
        // Leaving the degree box for another one checks its range.
        type(box(u"latitudeDegInput"_s), u"0"_s);
        // The 0 typed behind 35 makes 350, which is no latitude. The box accepts it while it has
        // the focus; moving the focus away empties it and unsets the value in the form.
        box(u"longitudeDegInput"_s)->setFocus();
        QCOMPARE(box(u"latitudeDegInput"_s)->text(), QString());
        QCOMPARE(form().state().latitudeDeg, std::nullopt);
    }

    // A filter gets the text before an edit and the text the edit would give, and returns the text
    // to keep.
    void inputFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("kept");
        // A digit is not allowed in a code and empties it, while a second letter, in the next row,
        // is refused and leaves the first one standing.
        QTest::newRow("code: A then 1 empties") << u"code"_s << u"A"_s << u"A1"_s << QString();
        QTest::newRow("code: A then B keeps A") << u"code"_s << u"A"_s << u"AB"_s << u"A"_s;
        QTest::newRow("code: a blank") << u"code"_s << QString() << u" "_s << u" "_s;
        QTest::newRow("code: a kana") << u"code"_s << QString() << u"あ"_s << QString();
        QTest::newRow("code: deleting") << u"code"_s << u"A"_s << QString() << QString();
        QTest::newRow("digits: letters dropped") << u"digits"_s << u"12"_s << u"12a3"_s << u"123"_s;
        QTest::newRow("speed: ninth digit") << u"speed"_s << u"12345678"_s << u"123456789"_s << u"123456789"_s;
        // Nine digits are the limit: the tenth leaves the text as it was, and a paste of eleven
        // into an empty box keeps the first nine.
        QTest::newRow("speed: tenth digit refused")
            << u"speed"_s << u"123456789"_s << u"1234567890"_s << u"123456789"_s;
        QTest::newRow("speed: long paste cut") << u"speed"_s << QString() << u"12345678901"_s << u"123456789"_s;
    }

    void inputFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, kept);
        // The rows named speed take the last branch, the digit filter with a limit of nine.
        const hv::InputFilter apply = filter == u"code"_s     ? hv::InputFilters::managementCode()
                                      : filter == u"digits"_s ? hv::InputFilters::digitsOnly()
                                                              : hv::InputFilters::digitsOnly(9);
        QCOMPARE(apply(before, after), kept);
    }

    // Each row gives the reply, the name under which the expected dialog is recorded, and a text
    // it has to show. An empty text skips the search through the labels.
    void deletionRefusalsAreExplained_data()
    {
        QTest::addColumn<DeleteReply>("reply");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("shownText");
        // Two groups, which the dialog reports as 2件. The lambda copies the object because it is
        // called long after this function has returned.
        const QJsonObject groups{{u"locationGroups"_s, QJsonArray{u"山梨連携"_s, u"多摩地区"_s}}};
        QTest::newRow("group left empty")
            << DeleteReply([groups] { return hv::test::refusalOf(u"InsufficientNumberOfLocations"_s, groups); })
            << u"ListErrorPage (fixed)"_s << u"2件"_s;
        // Without its details a known refusal still opens its own dialog, with a fallback text in
        // place of them, and not the generic one.
        QTest::newRow("group list missing")
            << DeleteReply([] { return hv::test::refusalOf(u"InsufficientNumberOfLocations"_s); })
            << u"ListErrorPage (fixed)"_s << u"エラー内容の取得に失敗しました。"_s;
        // The key has to keep this spelling: it is the one under which the attribute's name is
        // found. Corrected here alone, the row would get the fallback text.
        const QJsonObject name{{u"accoutAttributeName"_s, u"多摩本部"_s}};
        QTest::newRow("base of an attribute")
            << DeleteReply([name] { return hv::test::refusalOf(u"AccountAttributeReferenceExist"_s, name); })
            << u"DeleteLocationErrorPage (fixed)"_s << u"多摩本部"_s;
        // The right key with a value of the wrong type, a list instead of a string, counts as
        // missing and gives the fallback text.
        const QJsonObject names{{u"accoutAttributeName"_s, QJsonArray{u"多摩本部"_s}}};
        QTest::newRow("attribute name as a list")
            << DeleteReply([names] { return hv::test::refusalOf(u"AccountAttributeReferenceExist"_s, names); })
            << u"DeleteLocationErrorPage (fixed)"_s << u"エラー内容の取得に失敗しました。"_s;
        QTest::newRow("attribute name missing")
            << DeleteReply([] { return hv::test::refusalOf(u"AccountAttributeReferenceExist"_s); })
            << u"DeleteLocationErrorPage (fixed)"_s << u"エラー内容の取得に失敗しました。"_s;
        QTest::newRow("not an error object")
            << DeleteReply([] { return hv::test::failureOf(500, "<html>busy</html>"); }) << u"ErrorDialog (fixed)"_s
            << QString();
        QTest::newRow("thrown") << DeleteReply([]() -> hv::Result<void> { throw std::runtime_error("broken"); })
                                << u"ErrorDialog (fixed)"_s << QString();
    }

    void deletionRefusalsAreExplained()
    {
        QFETCH(DeleteReply, reply);
        QFETCH(QString, dialog);
        QFETCH(QString, shownText);
        _rig->repository().deleteReply = reply;
        hv::DeleteLocationPage *page = openDeletion(fullBase());
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        // Seen right after the click, before the wait for the reply's dialog; once that dialog is
        // up, the overlay has to be gone.
        QVERIFY(overlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(_rig->dialogs.last(), dialog, kLimitMs);
        QVERIFY(!overlayShown());
        QVERIFY(page->isVisible());
        // The deletion page and the dialog that explains the refusal on top of it.
        QCOMPARE(_rig->routes(), 2);
        // The texts and the close button are looked for inside the top dialog alone, because the
        // deletion page is still open beneath it.
        QWidget *top = _rig->navigator().widgetOf(_rig->navigator().stack().top());
        if (!shownText.isEmpty()) {
            QStringList texts;
            // The text may sit in either of two label classes, so both are collected. The bar
            // between the texts keeps a match from running across two labels, and the joined list
            // is printed if the check fails.
            for (const auto *label : top->findChildren<QLabel *>()) {
                texts << label->text();
            }
            for (const auto *label : top->findChildren<hv::ElidedLabel *>()) {
                texts << label->text();
            }
            QVERIFY2(texts.join(u'|').contains(shownText), qPrintable(texts.join(u'|')));
        }
        // The attribute's dialog names its close button differently from the other two.
        const QString close = dialog.startsWith(u"DeleteLocationErrorPage"_s) ? u"closeButtonKey"_s : u"closeButton"_s;
        QVERIFY(_rig->click(close, top));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        QVERIFY(page->isVisible());
    }

    void theDeletionShowsTheBase()
    {
        auto location = fullBase();
        // A base with just one coordinate has to be shown and deleted like a complete one.
        location->latitudeDms.reset();
        openDeletion(location);
        // Six blanks stand between the two parts of the code here.
        QCOMPARE(_rig->shown<QLabel>(u"managementCode"_s)->text(), u"A      B"_s);
        QCOMPARE(_rig->shown<QLabel>(u"flightSpeed"_s)->text(), u"110"_s);
        QCOMPARE(_rig->shown<QLabel>(u"prefectureName"_s)->text(), u"東京都"_s);
        QVERIFY(_rig->click(u"deleteButtonKey"_s));
        // No reply is set, so the deletion succeeds and closes the page, the only route. The id
        // recorded is the one from fullBase().
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 0, kLimitMs);
        QCOMPARE(_rig->repository().deleted, QList<qint64>{4});
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestLocationDialogs)
#include "tst_location_dialogs.moc"
