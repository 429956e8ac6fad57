// The rendezvous-point form against a scripted server: its title and button, the save and its failures (the
// red note of a GPS number in use, the error dialog of any other failure), and the base appended when the
// point's base is not offered.
#include <memory>
#include <optional>
#include <tuple>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/entity/auth.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/form/text_controller.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/layout_faults.h"
#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/removable_chip.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;
using hv::AddModifyRendezvousPointPage;
using hv::DialogActionType;
using hv::Location;
using hv::RendezvousPoint;
using hv::test::ReplyScript;
using Part = hv::CoordinatePartsController::Part;

namespace {

using Bases = QList<std::shared_ptr<Location>>;

// Only the id and the name are set, every other field of the Location keeping its default. The
// tests tell bases apart by the name the dropdown shows.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

// Makes `count` file details named by their index, so files(4, "pdf") gives 0.pdf to 3.pdf. The
// name fills the first and the third field and ends the URL, whose host is under .invalid, a
// domain reserved so that it never resolves.
hv::ConstList<std::shared_ptr<hv::FileDetail>> files(int count, const QString &extension)
{
    QList<std::shared_ptr<hv::FileDetail>> list;
    for (int i = 0; i < count; ++i) {
        const QString name = u"%1.%2"_s.arg(i).arg(extension);
        list << std::make_shared<hv::FileDetail>(hv::FileDetail{name, u"https://files.invalid/"_s + name, name});
    }
    return hv::ConstList<std::shared_ptr<hv::FileDetail>>(list);
}

// Reads the item texts in the order of the box, so one comparison checks the content, the order
// and the place of an appended item. An item without text comes back as an empty string, not
// skipped.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

} // namespace

// Each test opens the page through open() and then works from two sides: the widgets, found by
// object name, and the form's notifier, read from the same container the page was given. A change
// made through form() therefore shows in the page, and the tests can check either side.
class TestAddModifyRendezvousPointPage final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can build a new rig, with its own container, navigator and server,
    // for each test and cleanup() can destroy it.
    std::optional<hv::test::ScriptedServerRig> _rig;
    // The pending result of the dialog opened last. It stays empty until open() runs, and a second
    // open() in the same test replaces it.
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;

    // Opens the form signed in as `role`; a cs user's group offers `group`.
    AddModifyRendezvousPointPage *open(std::shared_ptr<const RendezvousPoint> point,
                                       const QString &role = u"heli_data_admin"_s, const Bases &group = {})
    {
        // The role goes into the stored login and into the user set below, so both sources agree
        // whichever one is read.
        hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.role = role}));
        auto user = std::make_shared<hv::User>(hv::User{.userId = u"u"_s, .role = role});
        // With an empty group the account attribute stays unset, so the default administrator has
        // no CS group at all rather than an empty one.
        if (!group.isEmpty()) {
            user->accountAttribute = hv::AccountAttribute{
                .csManagementGroup = std::make_shared<hv::LocationGroup>(hv::LocationGroup{
                    .locationGroupId = 7, .locations = hv::ConstList<std::shared_ptr<Location>>(group)})};
        }
        _rig->container().set(hv::loginUserProvider, std::shared_ptr<hv::User>(user));
        // Awaited before the page is built, so the form starts with its bases already loaded;
        // fill() indexes the first of them without a check.
        hv::test::awaitTask(_rig->container().notifier(hv::locationNotifierProvider).fetchLocations());
        auto *page = new AddModifyRendezvousPointPage(_rig->container(), std::move(point));
        // The push does not finish here: its task ends when the dialog closes and carries the
        // action it closed with. It is kept in `_closed` for a test to await, while open() goes on
        // and returns the page.
        _closed.emplace(
            _rig->navigator().push<DialogActionType>(page, hv::RouteOptions::dialog().withDismissable(false)));
        // QVERIFY leaves its function with a plain `return;` on failure, which does not compile in
        // a function that returns a pointer. The lambda gives it a void function to leave; a
        // failure is still recorded, and open() returns the page all the same.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page)); }();
        return page;
    }
    hv::EditingRendezvousPointNotifier &form()
    {
        return _rig->container().notifier(hv::editingRendezvousPointProvider);
    }
    int overlays()
    {
        // Counts the open routes whose widget is the progress overlay, told by its object name. A
        // route may have no widget, hence the null check before the name is read. The count is 1
        // while a save runs and 0 once no form is waiting.
        int count = 0;
        for (const hv::RouteHandle &route : _rig->navigator().stack().routes()) {
            const QWidget *widget = _rig->navigator().widgetOf(route);
            count += widget && widget->objectName() == u"fullScreenProgressIndicator"_s ? 1 : 0;
        }
        return count;
    }
    // Found by object name because the button's text differs between adding and modifying.
    static QAbstractButton *submit(QWidget *page) { return page->findChild<QAbstractButton *>(u"submitButton"_s); }
    void fill()
    {
        // Gives the form enough to be submitted. The order matters for the address: a change of
        // prefecture clears the city, so the prefecture is set first. That change also sends the
        // request for the fire headquarters, which is why the tests count one request after
        // fill().
        auto &f = form();
        f.onLocationChanged(f.state().locations[0]);
        f.rendezvousPointNameEditController()->setText(u"北広場"_s);
        f.gpsNumberEditController()->setText(u"A100"_s);
        f.onPrefectureChanged(hv::Prefecture{u"01"_s, u"北海道"_s});
        f.onCityChanged(hv::City{.cityCode = u"01101"_s, .prefectureCode = u"01"_s, .cityName = u"札幌市"_s});
        // Coordinates are entered as separate parts: the latitude becomes 43 degrees 43 minutes 43
        // seconds, the longitude 141 degrees 2 minutes 3 seconds.
        for (auto *box : {f.coordinates().box(Part::latitudeDeg), f.coordinates().box(Part::latitudeMin),
                          f.coordinates().box(Part::latitudeSec)}) {
            box->setText(u"43"_s);
        }
        f.coordinates().box(Part::longitudeDeg)->setText(u"141"_s);
        f.coordinates().box(Part::longitudeMin)->setText(u"2"_s);
        f.coordinates().box(Part::longitudeSec)->setText(u"3"_s);
    }

private slots:
    // Runs once before the first test, since it changes the application and not a single rig.
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        // The bases come from this loader and not from the server, so the server's request list
        // holds just what the form itself asks for and the tests can count on exact numbers. The
        // loader is a coroutine lambda without captures, so it does not depend on how long the
        // lambda object lives.
        _rig.emplace(std::vector{hv::locationNotifierProvider.overrideWith([](hv::Ref) {
            return std::make_unique<hv::LocationNotifier>([]() -> QCoro::Task<hv::Result<Bases>> {
                co_return hv::Success<Bases>{Bases{base(1, u"札幌"_s), base(2, u"旭川"_s)}};
            });
        })});
        // The fire headquarters of every prefecture; the saves are queued by each test.
        _rig->server.setDefault(ReplyScript::json(200, R"({"fireHeadquartersList":["札幌市消防局"]})"));
    }
    void cleanup()
    {
        // The task came from the rig's navigator, so it is dropped before the rig goes.
        _closed.reset();
        _rig.reset();
    }

    // At the smallest window the program allows and at the one it opens at, the form's three columns keep every
    // label, box and button whole and apart.
    void theFormFitsEveryWindow_data() { hv::test::addWindowSizeRows(); }
    void theFormFitsEveryWindow()
    {
        QFETCH(QSize, size);
        // A null point opens the form for adding. It is filled before the layout is checked, so
        // the boxes are measured with text in them.
        AddModifyRendezvousPointPage *page = open(nullptr);
        fill();
        hv::test::layOutAt(page, size, u"rendezvous_point_form"_s);
        HV_VERIFY_LAYOUT(page);
        // The dialog itself must also lie wholly within the navigator's area, which the check of
        // its children does not tell.
        QVERIFY(_rig->navigator().rect().contains(page->geometry()));
    }

    // "DuplicateGpsNumber" shows the red note and no dialog, an edit keeps it; a 500 shows one error dialog and
    // hides it; a save closes with add.
    void savesAndTellsItsFailures()
    {
        AddModifyRendezvousPointPage *page = open(nullptr);
        QVERIFY(page->findChild<QLabel *>(u"title"_s)->text() == u"RPを登録"_s);
        QCOMPARE(submit(page)->text(), u"登録する"_s);
        // An empty form cannot be submitted; the same button is enabled once fill() has run and
        // the request has gone out.
        QVERIFY(!submit(page)->isEnabled());
        fill();
        // The prefecture's fire headquarters are asked first.
        QTRY_COMPARE(_rig->server.requests().size(), 1);
        QVERIFY(submit(page)->isEnabled());

        // Queued only after the request for the fire headquarters has been counted, so that this
        // reply is left for the save.
        _rig->server.enqueue(ReplyScript::json(409, R"({"errors":[{"code":"DuplicateGpsNumber"}]})"));
        _rig->window().click(submit(page));
        QTRY_VERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isVisible());
        QCOMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);
        // The refused number blocks another save until the form is edited.
        QVERIFY(!submit(page)->isEnabled());
        QCOMPARE(_rig->server.requests().constLast().method, QByteArray("POST"));
        // Any edit makes the form ready again, but the note stays up: it is the outcome of the
        // next save that takes it down, as the 500 below shows.
        form().gpsNumberEditController()->setText(u"A101"_s);
        QVERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isVisible());
        QVERIFY(submit(page)->isEnabled());

        _rig->server.enqueue(ReplyScript::json(500, R"({"errors":[{"code":"InternalError"}]})"));
        _rig->window().click(submit(page));
        QTRY_COMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 1);
        QVERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isHidden());
        // The error dialog is the top route at this point. The test waits until it is gone before
        // it clicks the form's button again.
        _rig->navigator().close(_rig->window().top());
        QTRY_COMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);

        // Reports an edit without setting any text, so the third save goes out with the values of
        // the second, GPS number A101 included.
        form().onUnnessesarryTextChanged();
        _rig->server.enqueue(ReplyScript::json(200, R"({"rendezvousPointId":9,"rendezvousPointName":"北広場"})"));
        _rig->window().click(submit(page));
        // Awaiting the task moves it out of `_closed`; cleanup() then resets what is left. The
        // result is `add` because the form was opened without a point.
        QCOMPARE(hv::test::awaitTask(std::move(*_closed)), std::optional<DialogActionType>(DialogActionType::add));
    }

    // A form closed while its save runs (its screen replaced) leaves the reply to nobody: the form opened after
    // it neither closes, nor greys its button, nor shows the overlay when that reply comes.
    void aLateSaveReplyLeavesANewerDialogAlone_data()
    {
        // The two replies that would touch an open form in different ways: a success closes it,
        // and a number in use greys the button and shows the note.
        QTest::addColumn<ReplyScript>("reply");
        QTest::newRow("saved") << ReplyScript::json(200, R"({"rendezvousPointId":9,"rendezvousPointName":"北広場"})");
        QTest::newRow("GPS number in use") << ReplyScript::json(409, R"({"errors":[{"code":"DuplicateGpsNumber"}]})");
    }
    void aLateSaveReplyLeavesANewerDialogAlone()
    {
        QFETCH(ReplyScript, reply);
        AddModifyRendezvousPointPage *first = open(nullptr);
        fill();
        // The request for the fire headquarters must be out before the held reply is queued, or it
        // could take the reply meant for the save.
        QTRY_COMPARE(_rig->server.requests().size(), 1);
        auto held = std::make_shared<QPromise<ReplyScript>>();
        held->start();
        ReplyScript later;
        // The scripted reply carries a future instead of a body, so the save stays pending until
        // the promise gets its result below.
        later.later = std::make_shared<QFuture<ReplyScript>>(held->future());
        _rig->server.enqueue(later);
        _rig->window().click(submit(first));
        // Both the second request and the overlay are awaited, which proves that the save is
        // really running when the form is closed.
        QTRY_COMPARE(_rig->server.requests().size(), 2);
        QTRY_COMPARE(overlays(), 1);
        QVERIFY(_rig->navigator().close(first));
        // No route at all is left, so the overlay has gone together with the form it covered.
        QTRY_COMPARE(_rig->navigator().stack().routes().size(), 0);

        AddModifyRendezvousPointPage *second = open(nullptr);
        // The second form is filled so that its button is enabled; on an empty form a button
        // greyed by the late reply could not be noticed.
        fill();
        QVERIFY(submit(second)->isEnabled());
        held->addResult(reply);
        held->finish();
        // Nothing is expected to happen, so there is no condition to wait for. The event loop gets
        // 100 ms to deliver the reply before the second form is checked.
        QTest::qWait(100);
        QVERIFY(_rig->navigator().routeOf(second).isOpen());
        QVERIFY(submit(second)->isEnabled());
        QVERIFY(second->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isHidden());
        QCOMPARE(overlays(), 0);
        QCOMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);
    }

    // A modify form opens not ready; the point's base, not among the offered ones, is appended last.
    void modifyAppendsAnUnofferedBase()
    {
        // The point names its base by name only, and that is enough for the dropdown to select it.
        AddModifyRendezvousPointPage *page = open(std::make_shared<const RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = 4, .rendezvousPointName = u"河川敷"_s, .locationName = u"札幌"_s}));
        QCOMPARE(page->findChild<QLabel *>(u"title"_s)->text(), u"RPを編集"_s);
        QCOMPARE(submit(page)->text(), u"変更する"_s);
        QTRY_COMPARE(page->findChild<QLineEdit *>(u"rendezvousPointNameInput"_s)->text(), u"河川敷"_s);
        auto *bases = page->findChild<QComboBox *>(u"locationDropdown"_s);
        QCOMPARE(bases->currentText(), u"札幌"_s);
        // Two bases are offered, so the appended one makes three items and sits at index 2.
        form().onLocationChanged(base(7, u"函館"_s));
        QCOMPARE(bases->count(), 3);
        QCOMPARE(bases->currentIndex(), 2);
        // Choosing a base is not enough to make the form ready while the point has no GPS number,
        // address or coordinates.
        QVERIFY(!submit(page)->isEnabled());
    }

    // A cs user editing a point of a base outside the CS group sees the group's bases and that base, last.
    void aCsUserSeesTheOutsideBaseLast()
    {
        AddModifyRendezvousPointPage *page =
            open(std::make_shared<const RendezvousPoint>(RendezvousPoint{
                     .rendezvousPointId = 4, .rendezvousPointName = u"河川敷"_s, .locationName = u"札幌"_s}),
                 u"heli_cs"_s, Bases{base(2, u"旭川"_s)});
        // Both bases were loaded, but the group holds just 旭川, so 札幌 is in the list solely because
        // the point uses it.
        auto *bases = page->findChild<QComboBox *>(u"locationDropdown"_s);
        QTRY_COMPARE(itemsOf(bases), (QStringList{u"旭川"_s, u"札幌"_s}));
        QCOMPARE(bases->currentIndex(), 1);
        // The outside base is added to the box alone; the offered bases in the form's state remain
        // those of the group.
        QCOMPARE(form().state().locations.size(), 1);
    }

    // A stored fire headquarters the prefecture's list lacks is appended and selected; another prefecture
    // clears it and the city, and the list of that prefecture is asked for.
    void aStoredFireHeadquartersIsKeptUntilThePrefectureChanges()
    {
        AddModifyRendezvousPointPage *page =
            open(std::make_shared<const RendezvousPoint>(RendezvousPoint{.rendezvousPointId = 4,
                                                                         .rendezvousPointName = u"河川敷"_s,
                                                                         .locationName = u"札幌"_s,
                                                                         .fireHeadquarters = u"旧消防組合"_s,
                                                                         .prefectureCode = u"01"_s,
                                                                         .cityCode = u"01101"_s}));
        auto *box = page->findChild<QComboBox *>(u"fireHeadquartersDropdown"_s);
        // The order is an empty item, then the server's list, then the stored name, which
        // therefore has index 2.
        QTRY_COMPARE(itemsOf(box), (QStringList{QString(), u"札幌市消防局"_s, u"旧消防組合"_s}));
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(_rig->server.requests().constLast().rawQuery, QByteArray("prefectureCode=01"));

        form().onPrefectureChanged(hv::Prefecture{u"02"_s, u"青森県"_s});
        QCOMPARE(form().state().cityCode, std::nullopt);
        QCOMPARE(form().state().fireHeadquarters, std::nullopt);
        QTRY_COMPARE(_rig->server.requests().constLast().rawQuery, QByteArray("prefectureCode=02"));
        // The server's default reply is the same for each prefecture, so the lists differ only by
        // the stored name, which is gone.
        QTRY_COMPARE(itemsOf(box), (QStringList{QString(), u"札幌市消防局"_s}));
        // No item is selected, not even the empty one at index 0. A combo box shows its
        // placeholder only at index -1.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), u"管轄消防本部を選択してください"_s);
    }

    // Four PDFs and six photos gray out their links; removing a chip makes its link active again.
    void fullListsGrayOutTheirLinks()
    {
        AddModifyRendezvousPointPage *page =
            open(std::make_shared<const RendezvousPoint>(RendezvousPoint{.rendezvousPointId = 4,
                                                                         .rendezvousPointName = u"河川敷"_s,
                                                                         .locationName = u"札幌"_s,
                                                                         .vicinityPhotoFiles = files(6, u"jpg"_s),
                                                                         .referenceFiles = files(4, u"pdf"_s)}));
        // Both kinds of file go through the same steps; the counts are the ones at which each link
        // turns gray.
        for (const auto &[link, chips, count] : {std::tuple{u"pdfSelectLink"_s, u"fileChips"_s, 4},
                                                 std::tuple{u"photoSelectLink"_s, u"photoChips"_s, 6}}) {
            auto *button = page->findChild<QAbstractButton *>(link);
            auto *list = page->findChild<QWidget *>(chips);
            QTRY_COMPARE(list->findChildren<hv::RemovableChip *>().size(), count);
            QVERIFY2(!button->isEnabled(), qPrintable(link));
            // The chip's signal is emitted directly, so the test does not depend on where its
            // remove button lies.
            emit list->findChildren<hv::RemovableChip *>().first()->removeRequested();
            QTRY_VERIFY2(button->isEnabled(), qPrintable(link));
            // The chips are looked up again because the earlier pointers may belong to chips that
            // have been removed.
            QTRY_COMPARE(list->findChildren<hv::RemovableChip *>().size(), count - 1);
        }
    }

    // A full remarks box keeps its text wherever more is typed, and the form holds what it shows.
    void aFullRemarksBoxKeepsItsText()
    {
        AddModifyRendezvousPointPage *page = open(nullptr);
        auto *remarks = page->findChild<QPlainTextEdit *>(u"remarksInput"_s);
        // 249 times two characters make 498, the line break is 499 and the emoji 500. The emoji
        // takes two UTF-16 units, so the string's length is 501: the text fits only if the limit
        // counts whole characters and not units.
        const QString full = u"備考"_s.repeated(249) + u"\n😀"_s;
        // One insertion that goes over the limit by one: the part that fits is kept and the "!" is
        // dropped.
        remarks->insertPlainText(full + u"!"_s);
        QCOMPARE(remarks->toPlainText(), full);
        // textCursor() returns a copy, so the new position takes effect only when the cursor is
        // set back.
        QTextCursor middle = remarks->textCursor();
        middle.setPosition(250);
        remarks->setTextCursor(middle);
        // Typing in the middle is the harder case: cutting the text at its end would let XY in and
        // lose the emoji. The keys must be refused and the cursor must stay where it was.
        QTest::keyClicks(remarks, u"XY"_s);
        QCOMPARE(remarks->toPlainText(), full);
        QCOMPARE(remarks->textCursor().position(), 250);
        QCOMPARE(form().remarksEditController()->text(), full);
    }
};

// Creates the application object and runs the private slots as tests. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAddModifyRendezvousPointPage)
#include "tst_add_modify_rendezvous_point_page.moc"
