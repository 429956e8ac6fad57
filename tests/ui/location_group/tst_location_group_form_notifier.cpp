// The group form's rules: when the done button is enabled, the cap on bases, bases told apart by id (names
// may contain each other), the fill of the edit form and the bodies of both saves.
#include <memory>

#include <QTest>

#include "support/printable.h"
#include "ui/location_group/location_group_form_notifier.h"

using namespace Qt::StringLiterals;
using hv::EditingLocationGroupEntity;
using hv::Location;
using hv::LocationGroup;
using hv::LocationGroupFormNotifier;

namespace {

// Each call makes a new object, so two bases with the same id are still different pointers.
// basesAreToldApartById uses this to show that the id decides.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

// Keeps the order, so a comparison covers both which bases are there and how they are arranged.
QList<qint64> idsOf(const QList<std::shared_ptr<Location>> &locations)
{
    QList<qint64> ids;
    for (const auto &location : locations) {
        ids << location->locationId;
    }
    return ids;
}

} // namespace

// Drives the notifier directly, without a window or a server: each test changes a fresh form
// through its methods and reads the result from state(), offered() or entity().
class TestLocationGroupFormNotifier final : public QObject
{
    Q_OBJECT

private slots:
    void doneRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("management");
        QTest::addColumn<int>("bases");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("all given") << u"多摩"_s << true << false << 1 << false << true;
        QTest::newRow("both kinds") << u"多摩"_s << true << true << 2 << false << true;
        QTest::newRow("cs kind only") << u"多摩"_s << false << true << 1 << false << true;
        // The name is not trimmed for the rule: two blanks are enough, while the empty string in
        // the next row is not.
        QTest::newRow("blanks count as a name") << u"  "_s << true << false << 1 << false << true;
        QTest::newRow("empty name") << QString() << true << true << 1 << false << false;
        QTest::newRow("no kind") << u"多摩"_s << false << false << 1 << false << false;
        QTest::newRow("no base") << u"多摩"_s << true << true << 0 << false << false;
        // All three inputs are given here, so the refusal alone is what disables the button.
        QTest::newRow("after a refused save") << u"多摩"_s << true << true << 1 << true << false;
    }
    void doneRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, display);
        QFETCH(bool, management);
        QFETCH(int, bases);
        QFETCH(bool, isError);
        QFETCH(bool, enabled);
        LocationGroupFormNotifier form;
        form.setName(name);
        form.setKindChecked(LocationGroupFormNotifier::kDisplayKind, display);
        form.setKindChecked(LocationGroupFormNotifier::kManagementKind, management);
        // The ids start at 1 and differ, since a base with an id already chosen would not be added
        // again.
        for (int i = 0; i < bases; ++i) {
            form.choose(base(i + 1, u"拠点%1"_s.arg(i + 1)));
        }
        if (isError) {
            // Stands for the state after a refused save: the rule is applied with the error flag,
            // which outweighs a complete form.
            form.applyDoneRule(true);
        }
        QCOMPARE(form.state().doneEnabled, enabled);
        if (isError) {
            // Any change after a refusal applies the rule afresh.
            form.flipKind(LocationGroupFormNotifier::kDisplayKind);
            // The second flip restores the kinds, so the form holds the same input as at the
            // refusal. The button is enabled again because a change was made, not because the
            // input differs.
            form.flipKind(LocationGroupFormNotifier::kDisplayKind);
            QVERIFY(form.state().doneEnabled);
        }
    }

    void aKindFlipsBackAndForth()
    {
        LocationGroupFormNotifier form;
        form.flipKind(LocationGroupFormNotifier::kManagementKind);
        // Index 0 is the display kind and index 1 the management kind, and flipping one must leave
        // the other alone.
        QVERIFY(form.state().kinds.at(1).checked);
        QVERIFY(!form.state().kinds.at(0).checked);
        form.flipKind(LocationGroupFormNotifier::kManagementKind);
        QVERIFY(!form.state().kinds.at(1).checked);
        QCOMPARE(form.state().kinds.at(0).label, u"RP情報利用拠点"_s);
        QCOMPARE(form.state().kinds.at(1).label, u"CS管理拠点"_s);
    }

    void fifteenBasesAtMost()
    {
        LocationGroupFormNotifier form;
        for (int id = 1; id <= 16; ++id) {
            // Checked before each choice: with id 15 there are 14 chosen and room for one more,
            // with id 16 there are 15 and none.
            QCOMPARE(form.canChooseMore(), id <= 15);
            form.choose(base(id, u"拠点"_s));
        }
        // The sixteenth choice is ignored. It neither replaces the last base nor leaves a null
        // entry behind.
        QCOMPARE(form.state().chosen.size(), 15);
        QVERIFY(!form.state().chosen.contains(nullptr));
        QCOMPARE(form.state().chosen.last()->locationId, 15);
        form.remove(7);
        QVERIFY(form.canChooseMore());
        QCOMPARE(form.state().chosen.size(), 14);
    }

    // A base whose name lies inside a chosen base's name stays on offer, and a chip removes only its own
    // base; a base chosen twice stays once.
    void basesAreToldApartById()
    {
        const auto hospital = base(1, u"A病院"_s);
        const auto branch = base(2, u"A病院分院"_s);
        const auto other = base(3, u"B病院"_s);
        const QList all{hospital, branch, other};
        LocationGroupFormNotifier form;
        form.choose(branch);
        // The branch's name contains the hospital's, yet only the branch, id 2, is taken off the
        // list.
        QCOMPARE(idsOf(LocationGroupFormNotifier::offered(all, form.state().chosen)), (QList<qint64>{1, 3}));
        form.choose(hospital);
        // A new object with id 1, equal to the chosen hospital by id but not by pointer. The list
        // must stay at two entries, in the order of choice.
        form.choose(base(1, u"A病院"_s));
        QCOMPARE(idsOf(form.state().chosen), (QList<qint64>{2, 1}));
        QCOMPARE(idsOf(LocationGroupFormNotifier::offered(all, form.state().chosen)), QList<qint64>{3});
        form.remove(1);
        QCOMPARE(idsOf(form.state().chosen), QList<qint64>{2});
        // What is offered follows the order of the full list, so the removed base comes first
        // again.
        QCOMPARE(idsOf(LocationGroupFormNotifier::offered(all, form.state().chosen)), (QList<qint64>{1, 3}));
    }

    void editFormIsFilledOnceWithDoneDisabled()
    {
        const LocationGroup group{.locationGroupId = 4,
                                  .locationGroupName = u"多摩地区"_s,
                                  .isRendezvousPointDisplayGroup = true,
                                  .isCsManagementGroup = std::nullopt,
                                  .locations =
                                      hv::ConstList<std::shared_ptr<Location>>{base(1, u"A"_s), base(2, u"B"_s)}};
        LocationGroupFormNotifier form;
        form.prefill(group);
        QCOMPARE(form.state().name, u"多摩地区"_s);
        QVERIFY(form.state().kinds.at(0).checked);
        QVERIFY(!form.state().kinds.at(1).checked);
        QCOMPARE(idsOf(form.state().chosen), (QList<qint64>{1, 2}));
        // A filled form is complete but unchanged, so there is nothing to save yet. The cleared
        // firstBuild goes with the fill being done once.
        QVERIFY(!form.state().doneEnabled);
        QVERIFY(!form.state().firstBuild);

        form.setName(u"多摩地区2"_s);
        QVERIFY(form.state().doneEnabled);
        // A second fill would undo the user's changes.
        form.prefill(group);
        QCOMPARE(form.state().name, u"多摩地区2"_s);

        LocationGroupFormNotifier empty;
        // This group is given no bases and no kinds; the fill must cope with that and leave the
        // choice empty.
        empty.prefill(LocationGroup{.locationGroupId = 5, .locationGroupName = u"空"_s});
        QVERIFY(empty.state().chosen.isEmpty());
    }

    void bodiesOfBothSaves()
    {
        LocationGroupFormNotifier form;
        form.setName(u" 多摩 "_s);
        form.setKindChecked(LocationGroupFormNotifier::kManagementKind, true);
        form.choose(base(5, u"E"_s));
        form.choose(base(2, u"B"_s));
        // The blanks around the name are kept, the kind that was not ticked becomes false rather
        // than absent, and the ids stay in the order of choice, 5 before 2, instead of being
        // sorted.
        QCOMPARE(form.entity(std::nullopt), (EditingLocationGroupEntity{.locationGroupId = std::nullopt,
                                                                        .locationGroupName = u" 多摩 "_s,
                                                                        .isRendezvousPointDisplayGroup = false,
                                                                        .isCsManagementGroup = true,
                                                                        .locationIds = {5, 2}}));
        // The group's id comes from the caller: none for a registration, the id of the edited
        // group otherwise.
        QCOMPARE(form.entity(9).locationGroupId, std::optional<qint64>(9));
    }
};

// The notifier is tested without widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestLocationGroupFormNotifier)
#include "tst_location_group_form_notifier.moc"
