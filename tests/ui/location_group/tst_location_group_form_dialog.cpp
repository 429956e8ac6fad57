// The group form as the user sees it: the name box, the kind rows, the base box and its chips, the bodies of
// both saves and what each refusal shows, and the fill of the edit form.
#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "state/detach.h"
#include "support/admin_screen_rig.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/location_group/location_chip.h"
#include "ui/location_group/location_group_form_dialog.h"

using namespace Qt::StringLiterals;
using hv::DialogActionType;
using hv::Location;
using hv::LocationGroup;
using hv::LocationGroupFormDialog;
using hv::test::AdminScreenRig;
using hv::test::Answer;
using hv::test::baseNamed;
using hv::test::DialogOutcome;
using hv::test::recordOutcome;

namespace {

// The group that the edit tests open. Its management flag is absent rather than false, so those
// tests also cover an unset flag: its box shows unchecked. Its bases have ids 1 and 3, both among
// the five that init() serves, so the base box is left with 2, 4 and 5, the three entries that
// aFailedBaseListAsksToRetry expects when editing.
std::shared_ptr<LocationGroup> editedGroup()
{
    return std::make_shared<LocationGroup>(LocationGroup{
        .locationGroupId = 7,
        .locationGroupName = u"多摩地区"_s,
        .isRendezvousPointDisplayGroup = true,
        .isCsManagementGroup = std::nullopt,
        .locations = hv::ConstList<std::shared_ptr<Location>>{baseNamed(1, u"A病院"_s), baseNamed(3, u"C"_s)}});
}

// QTest::keyClicks narrows each character to Latin-1, which would lose Japanese text. This sends
// the character itself as the event's text, with no particular key code.
void type(QLineEdit *edit, const QString &text)
{
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

} // namespace

// whatASaveFailureShows_data keeps Answer values in a column, and QTest::addColumn takes only
// types known to Qt's meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Answer)

class TestLocationGroupFormDialog final : public QObject
{
    Q_OBJECT

private:
    // An optional, so that init() can build a fresh rig for each test and cleanup() can destroy it
    // before the next one.
    std::optional<AdminScreenRig> _rig;
    // Two optionals behind a shared pointer. The outer one is empty while the dialog is open; once
    // it has closed, the inner one holds the dialog's result. A test therefore checks has_value()
    // for "closed" and dereferences twice for the result.
    DialogOutcome _outcome;

    // Without a group this opens the registration form, with one the edit form. Each call makes a
    // new _outcome, so a test that opens two forms in turn does not read the first one's result
    // for the second. It only warns when the window does not show, because the QVERIFY macros
    // leave with a bare return, which a function returning a pointer cannot do.
    LocationGroupFormDialog *open(std::shared_ptr<LocationGroup> group = nullptr)
    {
        _outcome = std::make_shared<std::optional<std::optional<DialogActionType>>>();
        // The result comes when the dialog closes, which the test itself brings about later. So
        // the call is left running here and reports through _outcome.
        hv::detach(recordOutcome(LocationGroupFormDialog::open(_rig->navigator(), _rig->container(), std::move(group)),
                                 _outcome));
        auto *dialog = _rig->topAs<LocationGroupFormDialog>();
        if (dialog && !QTest::qWaitForWindowExposed(dialog)) {
            qWarning("the form was not shown");
        }
        return dialog;
    }
    QComboBox *box(LocationGroupFormDialog *dialog) { return dialog->picker()->box(); }
    // The two modes give the field different object names, so the lookup first asks the dialog for
    // its mode, as done() does for the button.
    QLineEdit *name(LocationGroupFormDialog *dialog)
    {
        return dialog->findChild<QLineEdit *>(dialog->isEditing() ? u"editingLocationGroupFieldKey"_s
                                                                  : u"locationGroupFieldKey"_s);
    }
    hv::GradientButton *done(LocationGroupFormDialog *dialog)
    {
        return dialog->findChild<hv::GradientButton *>(dialog->isEditing() ? u"editingLocationGroupButtonKey"_s
                                                                           : u"addLocationGroupButtonKey"_s);
    }
    // The entries in the order of the box, which the tests compare as well as the names.
    QStringList offered(LocationGroupFormDialog *dialog)
    {
        QStringList names;
        for (int i = 0; i < box(dialog)->count(); ++i) {
            names << box(dialog)->itemText(i);
        }
        return names;
    }
    // Chooses a base as a user would in the popup: Qt sends activated only for a user's choice, so
    // setting the index in code would not do. The index is looked up afresh each time, because
    // every pick takes an entry out of the box. A failed check leaves this helper only; the
    // calling test runs on.
    void pick(LocationGroupFormDialog *dialog, const QString &baseName)
    {
        const int index = offered(dialog).indexOf(baseName);
        QVERIFY2(index >= 0, qPrintable(baseName));
        emit box(dialog)->activated(index);
        // The choice moves into a chip, so the box must be back to showing no current entry.
        QCOMPARE(box(dialog)->currentIndex(), -1);
    }
    // findChildren lists siblings in the order they were added to their parent, and the tests
    // compare that with the order in which the bases were chosen.
    QStringList chips(LocationGroupFormDialog *dialog)
    {
        QStringList names;
        for (QLabel *label : dialog->findChildren<QLabel *>(u"locationChipName"_s)) {
            names << label->text();
        }
        return names;
    }
    // Compares the whole name, since "A病院" is also the start of "A病院分院". The result is null when
    // no chip has that name, so callers ask for bases they have chosen before.
    hv::LocationChip *chip(LocationGroupFormDialog *dialog, const QString &baseName)
    {
        for (hv::LocationChip *chip : dialog->findChildren<hv::LocationChip *>()) {
            if (chip->findChild<QLabel *>()->text() == baseName) {
                return chip;
            }
        }
        return nullptr;
    }
    // Name, the display kind and the bases given: ready to save.
    void fill(LocationGroupFormDialog *dialog)
    {
        type(name(dialog), u"新グループ"_s);
        // The first of the two kind labels is the display kind; a click on the label ticks its
        // box.
        QTest::mouseClick(dialog->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s).at(0), Qt::LeftButton);
        // The bases arrive after the form is shown. Picking before all five of init() are there
        // would fail to find the name.
        QTRY_COMPARE(box(dialog)->count(), 5);
        // B and D have ids 2 and 4, which bodiesOfBothSaves expects in the request as [2,4].
        pick(dialog, u"B"_s);
        pick(dialog, u"D"_s);
        QVERIFY(done(dialog)->isEnabled());
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    // Serves five bases, the name of the fifth beginning with the whole name of the first. A test
    // that needs other bases must replace the list before it calls open(), which is when the form
    // asks for them.
    void init()
    {
        _rig.emplace();
        _rig->server.locations = {baseNamed(1, u"A病院"_s), baseNamed(2, u"B"_s), baseNamed(3, u"C"_s),
                                  baseNamed(4, u"D"_s), baseNamed(5, u"A病院分院"_s)};
    }
    void cleanup()
    {
        _rig.reset();
        // This gives up the shared pointer, not the result inside it; the next open() makes a new
        // one.
        _outcome.reset();
    }

    void theNameBoxTakes32CharactersAndTheLabelsFlipTheirBoxes()
    {
        LocationGroupFormDialog *dialog = open();
        // Plain keyClicks will do here, as x is a Latin-1 character. The 33rd one must be dropped
        // from the box and from the form's state alike.
        QTest::keyClicks(name(dialog), QString(33, u'x'));
        QCOMPARE(name(dialog)->text(), QString(32, u'x'));
        QCOMPARE(dialog->form().state().name.size(), 32);
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.at(1)->text(), u"CS管理拠点"_s);
        QTest::mouseClick(labels.at(1), Qt::LeftButton);
        QVERIFY(dialog->findChild<QCheckBox *>(u"managementKindCheckBox"_s)->isChecked());
        QTest::mouseClick(labels.at(1), Qt::LeftButton);
        QVERIFY(!dialog->findChild<QCheckBox *>(u"managementKindCheckBox"_s)->isChecked());
        // By now the name is given but both kinds are unticked again and no base is chosen, so the
        // form is not ready to save.
        QVERIFY(!done(dialog)->isEnabled());
        QVERIFY(_rig->dialogs().first().endsWith(u"AddLocationGroupPage (fixed)"_s));
    }

    // Bases are told apart by id: a base whose name lies in a chosen one's stays on offer, and a chip takes
    // away its own base only.
    void theBaseBoxOffersWhatIsNotChosen()
    {
        LocationGroupFormDialog *dialog = open();
        QTRY_COMPARE(offered(dialog), (QStringList{u"A病院"_s, u"B"_s, u"C"_s, u"D"_s, u"A病院分院"_s}));
        // The longer name goes first: a filter that looked for names within names would now take
        // "A病院" off the list too.
        pick(dialog, u"A病院分院"_s);
        QCOMPARE(offered(dialog), (QStringList{u"A病院"_s, u"B"_s, u"C"_s, u"D"_s}));
        pick(dialog, u"A病院"_s);
        QCOMPARE(chips(dialog), (QStringList{u"A病院分院"_s, u"A病院"_s}));
        QTest::mouseClick(chip(dialog, u"A病院"_s), Qt::LeftButton);
        QCOMPARE(chips(dialog), QStringList{u"A病院分院"_s});
        // A removed base returns to its place in the server's list, here the first, and not to the
        // end.
        QCOMPARE(offered(dialog), (QStringList{u"A病院"_s, u"B"_s, u"C"_s, u"D"_s}));
    }

    void fifteenBasesCloseTheBox()
    {
        QList<std::shared_ptr<Location>> many;
        // Sixteen bases are one more than the form accepts, so the box still has an entry when the
        // cap closes it.
        for (int id = 1; id <= 16; ++id) {
            many << baseNamed(id, u"拠点%1"_s.arg(id));
        }
        _rig->server.locations = many;
        LocationGroupFormDialog *dialog = open();
        QTRY_COMPARE(box(dialog)->count(), 16);
        for (int i = 0; i < 15; ++i) {
            QVERIFY(box(dialog)->isEnabled());
            // Index 0 is a new base each time, because the chosen one leaves the box: the fifteen
            // rounds take 拠点1 to 拠点15 and leave 拠点16.
            emit box(dialog)->activated(0);
        }
        QCOMPARE(chips(dialog).size(), 15);
        QVERIFY(!box(dialog)->isEnabled());
        // Removing one chip brings the count to 14 and opens the box again, with the removed base
        // ahead of 拠点16 as in the server's list.
        QTest::mouseClick(chip(dialog, u"拠点3"_s), Qt::LeftButton);
        QVERIFY(box(dialog)->isEnabled());
        QCOMPARE(offered(dialog), (QStringList{u"拠点3"_s, u"拠点16"_s}));
    }

    // A base of a long name is cut in the base box: the form keeps the width of its column.
    void aLongBaseNameKeepsTheFormItsWidth()
    {
        _rig->server.locations = {baseNamed(1, QString(60, u'長'))};
        LocationGroupFormDialog *dialog = open();
        QTRY_COMPARE(box(dialog)->count(), 1);
        auto *column = dialog->findChild<QScrollArea *>(u"formColumn"_s);
        // Lets pending layout events run, so that the widths below are the final ones.
        QTest::qWait(0);
        // A content widget wider than the viewport would mean that the long name had stretched the
        // column.
        QVERIFY(column->widget()->width() <= column->viewport()->width());
        QVERIFY(box(dialog)->width() <= column->viewport()->width());
    }

    // Wrapping chips grow the form until the window holds it no more; then its column scrolls. Removing them
    // shrinks it again.
    void chipsGrowTheFormUpToTheWindow()
    {
        QList<std::shared_ptr<Location>> many;
        for (int id = 1; id <= 15; ++id) {
            // The names are long so that fifteen chips need many lines.
            many << baseNamed(id, u"とても長い名前の拠点その%1"_s.arg(id));
        }
        _rig->server.locations = many;
        LocationGroupFormDialog *dialog = open();
        QTRY_COMPARE(box(dialog)->count(), 15);
        auto *column = dialog->findChild<QScrollArea *>(u"formColumn"_s);
        // Every chip is laid out, and the one of that base shows within the column, which neither scrolls nor
        // reaches the buttons.
        const auto showsWhole = [&](const QString &name) {
            const QList<hv::LocationChip *> chips = dialog->findChildren<hv::LocationChip *>();
            // A chip as wide as its size hint has been given its place by the layout. Before that
            // its geometry says nothing about where it will show.
            const bool laidOut = std::all_of(chips.cbegin(), chips.cend(), [](const hv::LocationChip *each) {
                return each->width() == each->sizeHint().width();
            });
            const QWidget *shown = chip(dialog, name);
            // The chip lies inside the scroll area and the button outside it, so all points are
            // mapped to the dialog before they are compared. The chip's bottom must not pass the
            // column's bottom, nor the column's bottom the top of the done button.
            return laidOut && shown && column->verticalScrollBar()->maximum() == 0 &&
                   shown->mapTo(dialog, QPoint(0, shown->height())).y() <=
                       column->mapTo(dialog, QPoint()).y() + column->height() &&
                   column->mapTo(dialog, QPoint(0, column->height())).y() <= done(dialog)->mapTo(dialog, QPoint()).y();
        };
        pick(dialog, many.at(0)->locationName);
        QTRY_VERIFY(showsWhole(many.at(0)->locationName));
        // The height with a single chip is the measure for both directions: more chips must exceed
        // it, and removing them must lead back to exactly this value.
        const int oneLine = dialog->height();
        for (int i = 1; i < many.size(); ++i) {
            pick(dialog, many.at(i)->locationName);
        }
        QTRY_VERIFY(showsWhole(many.last()->locationName));
        // The fourteen further chips must add more than four chip heights, which shows that they
        // wrapped and that the form grew with them.
        QVERIFY(dialog->height() > oneLine + 4 * hv::LocationChip::kHeight);

        for (int i = 1; i < many.size(); ++i) {
            QTest::mouseClick(chip(dialog, many.at(i)->locationName), Qt::LeftButton);
        }
        QTRY_COMPARE(dialog->height(), oneLine);

        // The chips are put back so that the content is tall again before the window is made low.
        for (int i = 1; i < many.size(); ++i) {
            pick(dialog, many.at(i)->locationName);
        }
        QWidget *window = _rig->navigator().window();
        window->resize(window->width(), 600);
        // With 600 pixels for the window the form can no longer grow around its chips. It has to
        // stay below that height and let the column scroll, while the done button remains visible
        // under it.
        QTRY_VERIFY(dialog->height() < 600 && column->verticalScrollBar()->maximum() > 0);
        QVERIFY(done(dialog)->isVisible());
        QVERIFY(dialog->geometry().bottom() < _rig->navigator().height());
    }

    void bodiesOfBothSaves()
    {
        LocationGroupFormDialog *dialog = open();
        fill(dialog);
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_outcome->has_value());
        // The first star goes through the shared pointer and the second through the outer
        // optional; what is compared is the dialog's own result.
        QCOMPARE(**_outcome, std::optional(DialogActionType::add));
        // The kind that was not ticked is sent as false, not left out, and the ids follow the
        // order of choice.
        QCOMPARE(_rig->server.callsStartingWith(u"POST"_s),
                 QStringList{u"POST location-groups {\"locationGroupName\":\"新グループ\","
                             u"\"isRendezvousPointDisplayGroup\":true,\"isCsManagementGroup\":false,"
                             u"\"locationIds\":[2,4]}"_s});

        dialog = open(editedGroup());
        QTRY_COMPARE(chips(dialog), (QStringList{u"A病院"_s, u"C"_s}));
        // Ticking the management kind is the one change made here. It enables the done button,
        // which the edit form shows disabled at first.
        QTest::mouseClick(dialog->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s).at(1), Qt::LeftButton);
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_outcome->has_value());
        QCOMPARE(**_outcome, std::optional(DialogActionType::modify));
        // The edit sends the whole group, including the name and the bases that did not change.
        // The management flag, absent in the group, goes out as true after the click.
        QCOMPARE(_rig->server.callsStartingWith(u"PATCH"_s),
                 QStringList{u"PATCH location-groups {\"locationGroupId\":7,\"locationGroupName\":\"多摩地区\","
                             u"\"isRendezvousPointDisplayGroup\":true,\"isCsManagementGroup\":true,"
                             u"\"locationIds\":[1,3]}"_s});
    }

    void theEditFormShowsItsGroupWithDoneDisabled()
    {
        LocationGroupFormDialog *dialog = open(editedGroup());
        QTRY_COMPARE(chips(dialog), (QStringList{u"A病院"_s, u"C"_s}));
        QCOMPARE(name(dialog)->text(), u"多摩地区"_s);
        QVERIFY(dialog->findChild<QCheckBox *>(u"displayKindCheckBox"_s)->isChecked());
        QVERIFY(!dialog->findChild<QCheckBox *>(u"managementKindCheckBox"_s)->isChecked());
        // Name, kind and bases are all there, yet the button is disabled: filling the form does
        // not count as a change. One typed character does.
        QVERIFY(!done(dialog)->isEnabled());
        QCOMPARE(done(dialog)->text(), u"変更する"_s);
        type(name(dialog), u"2"_s);
        QVERIFY(done(dialog)->isEnabled());
        QVERIFY(_rig->dialogs().first().endsWith(u"EditingLocationGroupPage (fixed)"_s));
    }

    void whatASaveFailureShows_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<Answer>("answer");
        // Either "name line", for the message inside the form, or the end of the entry that the
        // rig logs for the dialog on top.
        QTest::addColumn<QString>("shown");

        const Answer taken = hv::test::refusal(u"LocationGroupNameAlreadyInUse"_s);
        const Answer used = hv::test::refusal(u"LocationGroupReferenceExist"_s,
                                              {{u"accoutAttributeNames"_s, QJsonArray{u"多摩本部"_s, u"予備属性"_s}}});
        QTest::newRow("register, name taken") << false << taken << u"name line"_s;
        QTest::newRow("edit, name taken") << true << taken << u"name line"_s;
        // The same refusal code leads to the list page when editing but to the general error
        // dialog when registering, as the next row shows.
        QTest::newRow("edit, kind in use") << true << used << u"ListErrorPage (fixed)"_s;
        QTest::newRow("register, the same code") << false << used << u"ErrorDialog (fixed)"_s;
        QTest::newRow("register, network") << false << Answer(hv::test::networkFailure()) << u"ErrorDialog (fixed)"_s;
        QTest::newRow("edit, network") << true << Answer(hv::test::networkFailure()) << u"ErrorDialog"_s;
        QTest::newRow("register, unreadable reply") << false << hv::test::thrown() << u"ErrorDialog (fixed)"_s;
    }
    void whatASaveFailureShows()
    {
        QFETCH(bool, editing);
        QFETCH(Answer, answer);
        QFETCH(QString, shown);
        LocationGroupFormDialog *dialog = open(editing ? editedGroup() : nullptr);
        if (editing) {
            QTRY_COMPARE(chips(dialog).size(), 2);
            // The edit form needs a change before its button can be clicked. Both branches end
            // with two chosen bases, which the last check of the test relies on.
            type(name(dialog), u"2"_s);
        } else {
            fill(dialog);
        }
        // Drops the entry of the form itself, so that the last entry can only come from the save.
        _rig->clearDialogs();
        // The answer must be queued before the click that sends the request.
        _rig->server.saves.push_back(answer);
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        // The provider reading false again is taken as the end of the save; the short wait after
        // it lets queued events run before the form is checked.
        QTRY_VERIFY(!_rig->container().read(hv::isEditLocationGroupProvider));
        QTest::qWait(0);
        // A failed save must leave the form open, so no result may have arrived.
        QCOMPARE(_outcome->has_value(), false);
        QVERIFY(!done(dialog)->isEnabled());
        auto *line = dialog->findChild<QLabel *>(u"groupNameTakenMessage"_s);
        if (shown == u"name line"_s) {
            QCOMPARE(_rig->top(), static_cast<QWidget *>(dialog));
            QVERIFY(line->isVisible());
            // A change enables the button again; the line stays until the next save.
            type(name(dialog), u"X"_s);
            QVERIFY(done(dialog)->isEnabled());
            QVERIFY(line->isVisible());
            // A second failure of another kind shows that the line goes away as the new save
            // starts: it is checked right after the click, without waiting for the answer.
            _rig->server.saves.push_back(hv::test::networkFailure());
            QTest::mouseClick(done(dialog), Qt::LeftButton);
            QVERIFY(!line->isVisible());
            QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
            return;
        }
        QVERIFY(!line->isVisible());
        QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>() || _rig->topAs<hv::ListErrorPage>());
        const QString last = _rig->dialogs().last();
        // For "ErrorDialog" the entry has to end there, so an entry that goes on with "(fixed)"
        // does not pass for it.
        QVERIFY2(last.endsWith(shown) && (shown.endsWith(u"(fixed)"_s) || !last.endsWith(u"(fixed)"_s)),
                 qPrintable(_rig->dialogs().join(u"; "_s)));
        if (shown.startsWith(u"ListErrorPage"_s)) {
            QCOMPARE(_rig->topAs<hv::ListErrorPage>()->findChild<hv::ElidedLabel *>(u"items"_s)->text(),
                     u"多摩本部, 予備属性"_s);
        } else {
            // A failed save offers no retry, unlike a failed base list: the user goes back to the
            // form and saves from there.
            QVERIFY(!_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"retryButton"_s));
        }
        // The form is still open beneath it, with its input.
        _rig->closeTop();
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(dialog));
        QCOMPARE(chips(dialog).size(), 2);
    }

    void aFailedBaseListAsksToRetry_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("register") << false;
        QTest::newRow("edit") << true;
    }
    void aFailedBaseListAsksToRetry()
    {
        QFETCH(bool, editing);
        // One failure is queued, so the first request for the bases fails and the retry gets the
        // list from init().
        _rig->server.locationLists = {hv::test::networkFailure()};
        LocationGroupFormDialog *dialog = open(editing ? editedGroup() : nullptr);
        QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
        QCOMPARE(_rig->dialogs().last(), editing ? u"dialog ErrorDialog"_s : u"dialog ErrorDialog (fixed)"_s);
        // Without bases there is nothing to choose from, and the box stays hidden until the retry
        // succeeds.
        QVERIFY(!box(dialog)->isVisible());
        QTest::mouseClick(_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"retryButton"_s),
                          Qt::LeftButton);
        // Five bases are served; the edited group already holds 1 and 3, which leaves three on
        // offer.
        QTRY_COMPARE(box(dialog)->count(), editing ? 3 : 5);
        QVERIFY(box(dialog)->isVisible());
        QCOMPARE(_rig->calls(u"GET locations"_s), 2);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLocationGroupFormDialog)
#include "tst_location_group_form_dialog.moc"
