// The base form: what each box's text and focus do to the form's state, when it is ready to send, and
// filling it from a base and clearing it.
#include <functional>
#include <memory>
#include <optional>

#include <QTest>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"
#include "support/fake_clock.h"
#include "support/printable.h"
#include "ui/location/editing_location_notifier.h"

using namespace Qt::StringLiterals;
using hv::EditingLocationEntity;
using hv::EditingLocationNotifier;
using hv::FocusNode;
using hv::TextController;

namespace {

using Box = TextController *(EditingLocationNotifier::*)() const;
using Node = FocusNode *(EditingLocationNotifier::*)() const;
using Field = std::optional<qint64> EditingLocationEntity::*;

// Everything filled and in range.
void fillAll(EditingLocationNotifier &form)
{
    // Texts are set on the controllers, so the state follows them as it does for typing. The
    // prefecture has no text box and goes through its own handler. Both degrees lie within the
    // accepted 20 to 46 and 122 to 154, and minutes and seconds stay below 60, so a focus change
    // removes none of them.
    form.nameEditController()->setText(u"八王子"_s);
    form.onPrefectureChanged({u"13"_s, u"東京都"_s});
    form.hospitalEditController()->setText(u"八王子病院"_s);
    form.latitudeDegEditController()->setText(u"35"_s);
    form.latitudeMinEditController()->setText(u"39"_s);
    form.latitudeSecEditController()->setText(u"59"_s);
    form.longitudeDegEditController()->setText(u"139"_s);
    form.longitudeMinEditController()->setText(u"18"_s);
    form.longitudeSecEditController()->setText(u"58"_s);
    form.majorManagementCodeEditController()->setText(u"A"_s);
    form.subManagementCodeEditController()->setText(u"B"_s);
    form.flightSpeedEditController()->setText(u"120"_s);
}

QList<TextController *> allBoxes(const EditingLocationNotifier &form)
{
    // A box added to the form belongs here too, or the clearing test will not look at it. The
    // prefecture is missing because it has no controller.
    return {form.nameEditController(),
            form.hospitalEditController(),
            form.latitudeDegEditController(),
            form.latitudeMinEditController(),
            form.latitudeSecEditController(),
            form.longitudeDegEditController(),
            form.longitudeMinEditController(),
            form.longitudeSecEditController(),
            form.majorManagementCodeEditController(),
            form.subManagementCodeEditController(),
            form.flightSpeedEditController()};
}

} // namespace

// Qt Test keeps column values as QVariant, which needs these types declared. The declarations must
// come before the class, whose addColumn and QFETCH calls use them.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::function<void(EditingLocationNotifier &)>)

class TestEditingLocationNotifier final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditingLocationNotifier> _form;

private slots:
    // Also called by hand in the focus test, which needs a second fresh form within one row.
    void init() { _form = std::make_unique<EditingLocationNotifier>(); }
    void cleanup() { _form.reset(); }

    void aFlightSpeedNeverStartsWithZero_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("box");
        QTest::addColumn<std::optional<qint64>>("speed");
        // An empty box goes with an empty state, not with a speed of zero.
        QTest::newRow("0") << QStringList{u"0"_s} << QString() << std::optional<qint64>();
        QTest::newRow("00") << QStringList{u"00"_s} << QString() << std::optional<qint64>();
        // A zero after another digit is kept; only a leading one is refused.
        QTest::newRow("1 then 10") << QStringList{u"1"_s, u"10"_s} << u"10"_s << std::optional<qint64>(10);
        // The earlier 12 must not matter: once the box has been emptied, a 0 is a leading zero
        // again.
        QTest::newRow("12 then 0 after a clear")
            << QStringList{u"12"_s, u""_s, u"0"_s} << QString() << std::optional<qint64>();
    }

    void aFlightSpeedNeverStartsWithZero()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, box);
        QFETCH(std::optional<qint64>, speed);
        // Each text replaces the whole content of the box, as successive keystrokes would leave
        // it; "1" then "10" stands for typing a 0 after the 1.
        for (const QString &text : typed) {
            _form->flightSpeedEditController()->setText(text);
        }
        QCOMPARE(_form->flightSpeedEditController()->text(), box);
        QCOMPARE(_form->state().flightSpeed, speed);
    }

    void outOfRangeValuesGoWhenTheFocusChanges_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<Node>("node");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        // Box, node and field of a row must belong to the same value, as the compiler cannot tell
        // one box from another.
        const auto row = [](const char *name, Box box, Node node, Field field, const QString &text, bool kept) {
            QTest::newRow(name) << box << node << field << text << kept;
        };
        using N = EditingLocationNotifier;
        using E = EditingLocationEntity;
        // The four latitude rows sit on both sides of each limit: 19 and 47 go, 20 and 46 stay, so
        // the limits themselves are allowed.
        row("latitude 19", &N::latitudeDegEditController, &N::latitudeDegFocusNode, &E::latitudeDeg, u"19"_s, false);
        row("latitude 20", &N::latitudeDegEditController, &N::latitudeDegFocusNode, &E::latitudeDeg, u"20"_s, true);
        row("latitude 46", &N::latitudeDegEditController, &N::latitudeDegFocusNode, &E::latitudeDeg, u"46"_s, true);
        row("latitude 47", &N::latitudeDegEditController, &N::latitudeDegFocusNode, &E::latitudeDeg, u"47"_s, false);
        // Longitude has limits of its own, 122 and 154, again both allowed.
        row("longitude 121", &N::longitudeDegEditController, &N::longitudeDegFocusNode, &E::longitudeDeg, u"121"_s,
            false);
        row("longitude 122", &N::longitudeDegEditController, &N::longitudeDegFocusNode, &E::longitudeDeg, u"122"_s,
            true);
        row("longitude 154", &N::longitudeDegEditController, &N::longitudeDegFocusNode, &E::longitudeDeg, u"154"_s,
            true);
        row("longitude 155", &N::longitudeDegEditController, &N::longitudeDegFocusNode, &E::longitudeDeg, u"155"_s,
            false);
        // Minutes and seconds end at 59. Each of the four boxes has a row with 60, so a check that
        // is missing for just one of them shows up.
        row("latitude minute 59", &N::latitudeMinEditController, &N::latitudeMinFocusNode, &E::latitudeMin, u"59"_s,
            true);
        row("latitude minute 60", &N::latitudeMinEditController, &N::latitudeMinFocusNode, &E::latitudeMin, u"60"_s,
            false);
        row("latitude second 60", &N::latitudeSecEditController, &N::latitudeSecFocusNode, &E::latitudeSec, u"60"_s,
            false);
        row("longitude minute 60", &N::longitudeMinEditController, &N::longitudeMinFocusNode, &E::longitudeMin, u"60"_s,
            false);
        row("longitude second 59", &N::longitudeSecEditController, &N::longitudeSecFocusNode, &E::longitudeSec, u"59"_s,
            true);
        row("longitude second 60", &N::longitudeSecEditController, &N::longitudeSecFocusNode, &E::longitudeSec, u"60"_s,
            false);
    }

    void outOfRangeValuesGoWhenTheFocusChanges()
    {
        QFETCH(Box, box);
        QFETCH(Node, node);
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        // Every text in the table is a plain number, so the conversion needs no check for failure.
        const std::optional<qint64> typed = text.toLongLong();
        // Gaining the focus checks as losing it does.
        for (const bool gain : {true, false}) {
            // Qt Test runs init() once per row, not per pass; without a new form the second pass
            // would start with the focus and text of the first.
            init();
            FocusNode *focus = (_form.get()->*node)();
            TextController *edit = (_form.get()->*box)();
            if (!gain) {
                focus->setHasFocus(true); // typed into the box, then left
            }
            edit->setText(text);
            // Before the focus moves, the state holds even a value that is out of range, such as
            // 47 for the latitude.
            QCOMPARE(_form->state().*field, typed);
            // Flips the focus: from false to true in the first pass, from true to false in the
            // second.
            focus->setHasFocus(!focus->hasFocus());
            QCOMPARE(_form->state().*field, kept ? typed : std::nullopt);
            // The box is emptied together with the state, so the user does not go on seeing a
            // value that the form has dropped.
            QCOMPARE(edit->text(), kept ? text : QString());
        }
    }

    void aSixtyCountsUntilTheNextFocusChange()
    {
        fillAll(*_form);
        _form->latitudeSecEditController()->setText(u"60"_s);
        // Readiness does not check the upper limit of the seconds. The 60 counts as filled until
        // the focus change turns it into an empty value, and that is what ends the readiness.
        QVERIFY(_form->state().isReadyToSend);
        _form->latitudeSecFocusNode()->setHasFocus(true);
        QVERIFY(!_form->state().isReadyToSend);
        QCOMPARE(_form->state().latitudeSec, std::nullopt);
    }

    void readiness_data()
    {
        QTest::addColumn<std::function<void(EditingLocationNotifier &)>>("change");
        QTest::addColumn<bool>("ready");
        using F = EditingLocationNotifier;
        // Box and text are captured by value, because the change runs in the test function, long
        // after the row's temporaries are gone.
        const auto set = [](Box box, const QString &text) {
            return std::function<void(F &)>([box, text](F &form) { (form.*box)()->setText(text); });
        };
        QTest::newRow("complete") << std::function<void(F &)>([](F &) {}) << true;
        // Only an empty text counts as missing; blanks are not trimmed away, here or in the sub
        // code.
        QTest::newRow("blank name counts") << set(&F::nameEditController, u" "_s) << true;
        QTest::newRow("empty name") << set(&F::nameEditController, QString()) << false;
        QTest::newRow("empty hospital") << set(&F::hospitalEditController, QString()) << false;
        QTest::newRow("sub code blank") << set(&F::subManagementCodeEditController, u" "_s) << true;
        QTest::newRow("sub code empty") << set(&F::subManagementCodeEditController, QString()) << false;
        QTest::newRow("major code empty") << set(&F::majorManagementCodeEditController, QString()) << false;
        QTest::newRow("no minute") << set(&F::longitudeMinEditController, QString()) << false;
        QTest::newRow("no speed") << set(&F::flightSpeedEditController, QString()) << false;
        // Degrees, unlike the seconds in the test above, are held to their range for readiness at
        // once, without any focus change.
        QTest::newRow("latitude out of range before the focus moves")
            << set(&F::latitudeDegEditController, u"47"_s) << false;
        QTest::newRow("longitude 154") << set(&F::longitudeDegEditController, u"154"_s) << true;
        // Twenty nines exceed the largest qint64, 9223372036854775807, so the text gives no usable
        // number although the box is not empty.
        QTest::newRow("beyond 64 bits") << set(&F::latitudeSecEditController, u"99999999999999999999"_s) << false;
        QTest::newRow("disabled until the next edit")
            << std::function<void(F &)>([](F &form) { form.disable(); }) << false;
    }

    void readiness()
    {
        QFETCH(std::function<void(EditingLocationNotifier &)>, change);
        QFETCH(bool, ready);
        fillAll(*_form);
        // Makes sure the form was ready beforehand, so that a false afterwards comes from the
        // change alone.
        QVERIFY(_form->state().isReadyToSend);
        change(*_form);
        QCOMPARE(_form->state().isReadyToSend, ready);
    }

    void fillingFromABaseShowsItAndWaitsForAnEdit()
    {
        auto location = std::make_shared<hv::Location>();
        location->locationId = 7;
        location->locationName = u"八王子"_s;
        location->prefectureCode = u"13"_s;
        location->baseHospitalName = u"病院"_s;
        // The fraction is cut off, not rounded: 12.7 seconds appear as 12 in both the box and the
        // state.
        location->latitudeDms = hv::DegMinSec{35, 39, 12.7};
        location->longitudeDms = hv::DegMinSec{139, 18, 0.2};
        location->managementCodeMajor = u"A"_s;
        location->managementCodeSub = u"B"_s;
        location->flightSpeed = 120;
        _form->setupEditingLocation(location);

        QCOMPARE(_form->latitudeSecEditController()->text(), u"12"_s);
        QCOMPARE(_form->state().latitudeSec, std::optional<qint64>(12));
        QCOMPARE(_form->state().locationId, std::optional<qint64>(7));
        QCOMPARE(_form->flightSpeedEditController()->text(), u"120"_s);
        // Every value is present, yet the form is not ready, because filling it from a base does
        // not count as an edit.
        QVERIFY(!_form->state().isReadyToSend);
        // The same name again changes nothing; a different one makes it ready.
        _form->nameEditController()->setText(u"八王子"_s);
        QVERIFY(!_form->state().isReadyToSend);
        // Choosing the prefecture that the base already has is no edit either, even though the
        // handler is called.
        _form->onPrefectureChanged({u"13"_s, u"東京都"_s});
        QVERIFY(!_form->state().isReadyToSend);
        _form->nameEditController()->setText(u"八王子2"_s);
        QVERIFY(_form->state().isReadyToSend);
    }

    void fillingFromABaseWithoutCodesOrSpeedLeavesThoseBoxesEmpty()
    {
        auto location = std::make_shared<hv::Location>();
        location->locationId = 3;
        location->locationName = u"川越"_s;
        // Filled first, so that empty boxes afterwards prove that the base's missing values
        // overwrote the old ones and were not just skipped.
        fillAll(*_form);
        _form->setupEditingLocation(location);
        QCOMPARE(_form->majorManagementCodeEditController()->text(), QString());
        QCOMPARE(_form->flightSpeedEditController()->text(), QString());
        // The base was given no coordinates, so these boxes become empty instead of showing a
        // zero.
        QCOMPARE(_form->latitudeDegEditController()->text(), QString());
        // A missing code is an empty optional in the state, although its box shows an empty text.
        QCOMPARE(_form->state().managementCodeSub, std::nullopt);
    }

    void clearingEmptiesEveryBoxAndForgetsTheBase()
    {
        auto location = std::make_shared<hv::Location>();
        location->locationId = 7;
        location->locationName = u"八王子"_s;
        _form->setupEditingLocation(location);
        // Typing over the loaded base fills every box while the base's id was set before, so the
        // clearing has both to remove.
        fillAll(*_form);
        // A null base means clearing the form.
        _form->setupEditingLocation(nullptr);
        for (TextController *box : allBoxes(*_form)) {
            QCOMPARE(box->text(), QString());
        }
        // Comparing with a fresh entity also covers what has no box, such as the base's id and the
        // prefecture.
        QCOMPARE(_form->state(), EditingLocationEntity());
    }
};

QTEST_MAIN(TestEditingLocationNotifier)
#include "tst_editing_location_notifier.moc"
