// The caution form's state: what the boxes' texts and focus do to it, when it is ready to send, and filling it
// from a caution.
#include <optional>

#include <QTest>

#include "model/entity/caution.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/form/focus_node.h"
#include "state/form/text_controller.h"
#include "support/printable.h"
#include "ui/caution/editing_caution_notifier.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::DegMinSec;
using hv::EditingCautionEntity;
using hv::EditingCautionNotifier;
using hv::FocusNode;
using hv::TextController;

namespace {

using Part = hv::CoordinatePartsController::Part;
using Field = std::optional<qint64> EditingCautionEntity::*;

// A name and a position in range.
void fillAll(EditingCautionNotifier &form)
{
    form.cautionNameEditController()->setText(u"送電線"_s);
    const QStringList position{u"35"_s, u"41"_s, u"22"_s, u"139"_s, u"41"_s, u"30"_s};
    qsizetype next = 0;
    for (const Part part : hv::CoordinatePartsController::kParts) {
        form.coordinates().box(part)->setText(position.at(next++));
    }
}

void toggleFocus(FocusNode *node)
{
    node->setHasFocus(true);
    node->setHasFocus(false);
}

} // namespace

Q_DECLARE_METATYPE(Part)
Q_DECLARE_METATYPE(Field)

class TestEditingCautionNotifier final : public QObject
{
    Q_OBJECT

private slots:
    // A new caution at the tapped point: the seconds cut, no name, not ready until a name is typed; blanks
    // count as a name.
    void aNewCautionNeedsOnlyAName()
    {
        EditingCautionNotifier form;
        form.setupEditingCaution(
            Caution{.latitudeDms = DegMinSec{35, 41, 22.2}, .longitudeDms = DegMinSec{139, 41, 30.9}});
        QCOMPARE(form.coordinates().box(Part::latitudeDeg)->text(), u"35"_s);
        QCOMPARE(form.coordinates().box(Part::latitudeMin)->text(), u"41"_s);
        QCOMPARE(form.coordinates().box(Part::latitudeSec)->text(), u"22"_s);
        QCOMPARE(form.coordinates().box(Part::longitudeSec)->text(), u"30"_s);
        QCOMPARE(form.state().latitudeSec, std::optional<qint64>(22));
        QCOMPARE(form.cautionNameEditController()->text(), QString());
        QVERIFY(!form.state().isReadyToSend);
        form.cautionNameEditController()->setText(u"   "_s);
        QVERIFY(form.state().isReadyToSend);
        form.cautionNameEditController()->setText(QString());
        QVERIFY(!form.state().isReadyToSend);
    }

    // The degrees' ranges keep the form from being ready at once, and the next focus change (gained or lost)
    // empties the box; minutes and seconds are tested only then.
    void rangesAreKeptOnFocusChanges_data()
    {
        QTest::addColumn<Part>("part");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readyBeforeFocus");
        QTest::addColumn<bool>("kept");
        const Part latDeg = Part::latitudeDeg;
        const Part lonDeg = Part::longitudeDeg;
        const Part latMin = Part::latitudeMin;
        const Field latDegField = &EditingCautionEntity::latitudeDeg;
        const Field lonDegField = &EditingCautionEntity::longitudeDeg;
        const Field latMinField = &EditingCautionEntity::latitudeMin;
        QTest::newRow("latitude 46") << latDeg << latDegField << u"46"_s << true << true;
        QTest::newRow("latitude 47") << latDeg << latDegField << u"47"_s << false << false;
        QTest::newRow("latitude 20") << latDeg << latDegField << u"20"_s << true << true;
        QTest::newRow("latitude 19") << latDeg << latDegField << u"19"_s << false << false;
        QTest::newRow("longitude 122") << lonDeg << lonDegField << u"122"_s << true << true;
        QTest::newRow("longitude 154") << lonDeg << lonDegField << u"154"_s << true << true;
        QTest::newRow("longitude 121") << lonDeg << lonDegField << u"121"_s << false << false;
        QTest::newRow("longitude 155") << lonDeg << lonDegField << u"155"_s << false << false;
        QTest::newRow("minute 60") << latMin << latMinField << u"60"_s << true << false;
        QTest::newRow("minute 007") << latMin << latMinField << u"007"_s << true << true;
    }
    void rangesAreKeptOnFocusChanges()
    {
        QFETCH(Part, part);
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(bool, readyBeforeFocus);
        QFETCH(bool, kept);
        EditingCautionNotifier form;
        fillAll(form);
        form.coordinates().box(part)->setText(text);
        QCOMPARE(form.state().isReadyToSend, readyBeforeFocus);
        form.coordinates().focusNode(part)->setHasFocus(true);
        QCOMPARE(form.coordinates().box(part)->text().isEmpty(), !kept);
        QCOMPARE(form.state().*field, kept ? std::optional<qint64>(text.toLongLong()) : std::nullopt);
        QCOMPARE(form.state().isReadyToSend, kept);
    }

    // A stored caution opens with all its values and not ready; one remarks edit makes it ready; a failed save
    // disables it until the next change; clearing a degree disables it at once.
    void aStoredCautionWaitsForAChange()
    {
        EditingCautionNotifier form;
        form.setupEditingCaution(Caution{.cautionId = 4,
                                         .cautionName = u"鉄塔"_s,
                                         .remarks = u"高さ60m"_s,
                                         .latitudeDms = DegMinSec{35, 1, 2.0},
                                         .longitudeDms = DegMinSec{139, 3, 4.99}});
        QCOMPARE(form.state(), (EditingCautionEntity{.cautionId = 4,
                                                     .cautionName = u"鉄塔"_s,
                                                     .latitudeDeg = 35,
                                                     .latitudeMin = 1,
                                                     .latitudeSec = 2,
                                                     .longitudeDeg = 139,
                                                     .longitudeMin = 3,
                                                     .longitudeSec = 4}));
        QCOMPARE(form.remarksEditController()->text(), u"高さ60m"_s);
        form.onUnnessesarryTextChanged();
        QVERIFY(form.state().isReadyToSend);
        form.disable();
        QVERIFY(!form.state().isReadyToSend);
        toggleFocus(form.coordinates().focusNode(Part::latitudeMin));
        QVERIFY(!form.state().isReadyToSend);
        form.onUnnessesarryTextChanged();
        QVERIFY(form.state().isReadyToSend);
        form.coordinates().box(Part::longitudeDeg)->clear();
        QVERIFY(!form.state().isReadyToSend);
    }

    // A caution without position fills empty boxes.
    void noPositionGivesEmptyBoxes()
    {
        EditingCautionNotifier form;
        fillAll(form);
        form.setupEditingCaution(Caution{.cautionName = u"x"_s});
        QCOMPARE(form.coordinates().box(Part::latitudeDeg)->text(), QString());
        QCOMPARE(form.coordinates().box(Part::longitudeSec)->text(), QString());
        QCOMPARE(form.state().latitudeDeg, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestEditingCautionNotifier)
#include "tst_editing_caution_notifier.moc"
