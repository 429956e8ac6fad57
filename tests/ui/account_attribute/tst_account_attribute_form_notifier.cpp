// The attribute form's rules: which bases and groups each box offers and shows (by id, never by pointer), the
// fill of the edit form, the done rule of both forms and the bodies they send.
#include <memory>
#include <vector>

#include <QTest>

#include "support/fake_clock.h"
#include "support/printable.h"
#include "ui/account_attribute/account_attribute_form_notifier.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountAttributeFormNotifier;
using hv::AsyncValue;
using hv::AttributeBox;
using hv::Location;
using hv::LocationGroup;

namespace {

using Locations = QList<std::shared_ptr<Location>>;
using Groups = QList<std::shared_ptr<LocationGroup>>;

// Each call makes a new record, so two calls with the same id give equal ids behind different
// pointers. The tests lean on this to tell a match by id from a match by pointer.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

// Both flags are optional so that a group can be built with no flag at all, which is a different
// state from false.
std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, std::optional<bool> display,
                                     std::optional<bool> management)
{
    return std::make_shared<LocationGroup>(LocationGroup{.locationGroupId = id,
                                                         .locationGroupName = name,
                                                         .isRendezvousPointDisplayGroup = display,
                                                         .isCsManagementGroup = management});
}

// A null base or group stands for an attribute that has none; the edit tests depend on that being
// a valid record.
AccountAttribute attribute(qint64 id, const QString &name, std::shared_ptr<Location> location,
                           std::shared_ptr<LocationGroup> display, std::shared_ptr<LocationGroup> management)
{
    return AccountAttribute{.accountAttributeId = id,
                            .accountAttributeName = name,
                            .location = std::move(location),
                            .rendezvousPointDisplayGroup = std::move(display),
                            .csManagementGroup = std::move(management)};
}

// Keeps the order of the input, so comparing the result with an expected list checks the order as
// well as the ids. Entries are dereferenced, so the list must hold no null pointer.
QList<qint64> idsOf(const Locations &locations)
{
    QList<qint64> ids;
    for (const auto &location : locations) {
        ids << location->locationId;
    }
    return ids;
}

// Six bases and three groups, as the server sends them: fresh records each time.
Locations allBases()
{
    return {base(1, u"A"_s), base(2, u"B"_s), base(3, u"C"_s), base(4, u"D"_s), base(5, u"E"_s), base(6, u"F"_s)};
}

// One group for each case the filter must tell apart: both flags true, only display, only
// management, and neither set. The tests pick by position, where at(0) is id 1, at(1) is id 2 and
// at(2) is id 3.
Groups allGroups()
{
    return {group(1, u"両方"_s, true, true), group(2, u"RPのみ"_s, true, false), group(3, u"CSのみ"_s, false, true),
            group(4, u"種別なし"_s, std::nullopt, std::nullopt)};
}

// The form's providers kept alive as the open dialog keeps them.
class FormRig final
{
public:
    FormRig() { open(); }

    // Runs from the constructor and again after close(). The form's state is spread over these
    // providers, so all of them are held together: a value written by one call must still be there
    // when a later call reads it.
    void open()
    {
        keep(hv::locationProvider);
        keep(hv::rpLocationGroupProvider);
        keep(hv::csLocationGroupProvider);
        keep(hv::updateLocationDropDownChangeProvider);
        keep(hv::updateRpLocationGroupDropDownChangeProvider);
        keep(hv::updateCsLocationGroupDropDownChangeProvider);
        keep(hv::doneButtonProvider);
        keep(hv::accountAttributeFormNotifierProvider);
    }
    // As the dialog's closing: the providers go on the next turn of the event loop.
    void close()
    {
        // The events must run before open() is called again; otherwise the new subscriptions would
        // arrive before the old providers had gone, and the form would not start afresh.
        _kept.clear();
        QCoreApplication::processEvents();
    }

    // Reads the notifier anew on each call, so no test holds a reference to it across close().
    AccountAttributeFormNotifier &form() { return *container.read(hv::accountAttributeFormNotifierProvider); }
    bool done() { return container.read(hv::doneButtonProvider); }
    // True as soon as one of the three change flags is set. Filling the edit form must leave all
    // three unset.
    bool anyPicked()
    {
        return container.read(hv::updateLocationDropDownChangeProvider) ||
               container.read(hv::updateRpLocationGroupDropDownChangeProvider) ||
               container.read(hv::updateCsLocationGroupDropDownChangeProvider);
    }

    // Declared before the container, which is constructed with it: members are initialised in
    // declaration order and destroyed in reverse.
    hv::test::FakeClock clock;
    hv::ProviderContainer container{clock};

private:
    // A template because the providers differ in type. The callback does nothing; only the
    // subscription it returns matters.
    template <class P>
    void keep(const P &provider)
    {
        _kept.push_back(container.listen(provider, [](const auto &, const auto &) {}));
    }

    // Declared after the container, so the subscriptions are released before the container is
    // destroyed.
    std::vector<hv::ProviderSubscription> _kept;
};

} // namespace

// Lets the type be a column of a test table and be fetched again. It has to stand outside any
// namespace and before its first use below.
Q_DECLARE_METATYPE(AsyncValue<QList<AccountAttribute>>)

class TestAccountAttributeFormNotifier final : public QObject
{
    Q_OBJECT

private slots:
    void offeredBases_data()
    {
        QTest::addColumn<AsyncValue<QList<AccountAttribute>>>("attributes");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QList<qint64>>("offered");

        // Bases 1 and 3 are taken; the third attribute has no base and must add nothing. Of the
        // six bases 2, 4, 5 and 6 remain, and editing attribute 2 brings its own base 3 back at
        // its usual place: 2, 3, 4, 5, 6.
        const QList<AccountAttribute> list{attribute(1, u"A"_s, base(1, u"A"_s), nullptr, nullptr),
                                           attribute(2, u"C"_s, base(3, u"C"_s), nullptr, nullptr),
                                           attribute(3, u"基地なし"_s, nullptr, nullptr, nullptr)};
        const auto data = AsyncValue<QList<AccountAttribute>>::data(list);
        QTest::newRow("used bases hidden") << data << false << QList<qint64>{2, 4, 5, 6};
        QTest::newRow("own base offered when editing") << data << true << QList<qint64>{2, 3, 4, 5, 6};
        // Without a loaded list no base is known to be used, so all six are offered.
        QTest::newRow("list loading") << AsyncValue<QList<AccountAttribute>>() << false
                                      << QList<qint64>{1, 2, 3, 4, 5, 6};
        // This value is made from the loaded one, yet hides nothing: while a reload runs, the
        // earlier list must not decide which bases are taken.
        QTest::newRow("list reloading") << data.reloading() << false << QList<qint64>{1, 2, 3, 4, 5, 6};
        QTest::newRow("list failed") << AsyncValue<QList<AccountAttribute>>().failed(
                                            std::make_exception_ptr(std::runtime_error("x")))
                                     << false << QList<qint64>{1, 2, 3, 4, 5, 6};
    }
    void offeredBases()
    {
        QFETCH(AsyncValue<QList<AccountAttribute>>, attributes);
        QFETCH(bool, editing);
        QFETCH(QList<qint64>, offered);
        // The edited attribute holds its own copy of base 3.
        const std::optional<AccountAttribute> edited =
            editing ? std::optional(attribute(2, u"C"_s, base(3, u"C"_s), nullptr, nullptr)) : std::nullopt;
        // Works in two steps: the list's state is reduced to a set of used ids, then the bases are
        // filtered by that set. allBases() builds new records here, so only a comparison of ids
        // can give the expected result.
        const QSet<qint64> used = AccountAttributeFormNotifier::usedLocationIds(attributes);
        QCOMPARE(idsOf(AccountAttributeFormNotifier::offeredLocations(allBases(), used, edited)), offered);
    }

    // Each box offers the groups whose own flag is true. Group 1 carries both flags and appears in
    // both boxes; group 4 has neither and appears in none.
    void offeredGroups()
    {
        const auto names = [](const Groups &groups) {
            QStringList result;
            for (const auto &item : groups) {
                result << item->locationGroupName;
            }
            return result;
        };
        QCOMPARE(names(AccountAttributeFormNotifier::offeredGroups(allGroups(), AttributeBox::rpGroup)),
                 (QStringList{u"両方"_s, u"RPのみ"_s}));
        QCOMPARE(names(AccountAttributeFormNotifier::offeredGroups(allGroups(), AttributeBox::csGroup)),
                 (QStringList{u"両方"_s, u"CSのみ"_s}));
    }

    // Each middle row leaves out exactly one pick, so a done rule that forgets one of the three
    // boxes fails in the row named after it.
    void registerNeedsAllThree_data()
    {
        QTest::addColumn<bool>("pickBase");
        QTest::addColumn<bool>("pickRp");
        QTest::addColumn<bool>("pickCs");

        QTest::newRow("nothing") << false << false << false;
        QTest::newRow("no base") << false << true << true;
        QTest::newRow("no rp group") << true << false << true;
        QTest::newRow("no cs group") << true << true << false;
        QTest::newRow("all three") << true << true << true;
    }
    void registerNeedsAllThree()
    {
        QFETCH(bool, pickBase);
        QFETCH(bool, pickRp);
        QFETCH(bool, pickCs);
        FormRig rig;
        const Locations bases = allBases();
        const Groups groups = allGroups();
        if (pickBase) {
            // No edited attribute is passed, which is how the register form calls the notifier.
            // Position 1 is base 2, named B.
            rig.form().pickLocation(bases.at(1), std::nullopt);
        }
        if (pickRp) {
            rig.form().pickGroup(AttributeBox::rpGroup, groups.at(1), std::nullopt);
        }
        if (pickCs) {
            rig.form().pickGroup(AttributeBox::csGroup, groups.at(2), std::nullopt);
        }
        QCOMPARE(rig.done(), pickBase && pickRp && pickCs);
        // Only the row with all three picks gets here. The attribute's name in the body is B,
        // taken from the picked base, since the form has no pick for a name.
        if (rig.done()) {
            QCOMPARE(rig.form().addEntity(), (hv::AddAccountAttributeEntity{.accountAttributeName = u"B"_s,
                                                                            .locationId = 2,
                                                                            .rendezvousPointDisplayGroupId = 2,
                                                                            .csManagementGroupId = 3}));
        }
    }

    // The edit form shows the stored values once the lists are there, found by id in fresh lists, with done
    // disabled until a pick, even of the value shown. The body carries the base's name, not the stored one.
    void editShowsTheStoredValuesAndWaitsForAPick()
    {
        FormRig rig;
        // The stored name differs from the name of base 3 on purpose: the body checked at the end
        // shows which of the two was sent.
        const AccountAttribute edited = attribute(7, u"旧名称"_s, base(3, u"C"_s), group(2, u"RPのみ"_s, true, false),
                                                  group(1, u"両方"_s, true, true));
        const Locations bases = allBases();
        const Groups groups = allGroups();
        // Before the fill the base box already shows the edited attribute's base, while the group
        // box still shows nothing.
        QCOMPARE(rig.form().shownLocation(bases, edited)->locationId, 3);
        QVERIFY(!rig.form().shownGroup(groups, AttributeBox::rpGroup));

        rig.form().prefillLocation(bases, edited);
        rig.form().prefillGroup(AttributeBox::rpGroup, groups, edited);
        rig.form().prefillGroup(AttributeBox::csGroup, groups, edited);
        // These comparisons are of pointers. The edited attribute has its own copies of base 3 and
        // groups 2 and 1, so they pass only if the box shows the record from the list it was
        // given.
        QCOMPARE(rig.form().shownLocation(bases, edited), bases.at(2));
        QCOMPARE(rig.form().shownGroup(groups, AttributeBox::rpGroup), groups.at(1));
        QCOMPARE(rig.form().shownGroup(groups, AttributeBox::csGroup), groups.at(0));
        // Filling sets the values but no change flag, so done stays disabled although every box
        // has a value.
        QVERIFY(!rig.done());
        QVERIFY(!rig.anyPicked());

        // A fresh list after a refetch: the choice stays, shown by id.
        const Groups refetched = allGroups();
        // The second fill comes with new records. Group 2 must now be shown as the new list's own
        // entry, not as the one remembered from the first fill.
        rig.form().prefillGroup(AttributeBox::rpGroup, refetched, edited);
        QCOMPARE(rig.form().shownGroup(refetched, AttributeBox::rpGroup), refetched.at(1));

        // Picks the group that is already shown. The values stay the same, but the pick alone sets
        // the flag that done waits for.
        rig.form().pickGroup(AttributeBox::csGroup, rig.form().shownGroup(refetched, AttributeBox::csGroup), edited);
        QVERIFY(rig.done());
        // Only the management group was picked; base 3 and display group 2 reach the body from the
        // fill.
        QCOMPARE(rig.form().editingEntity(edited),
                 (hv::EditingAccountAttributeEntity{.accountAttributeId = 7,
                                                    .accountAttributeName = u"C"_s,
                                                    .locationId = 3,
                                                    .rendezvousPointDisplayGroupId = 2,
                                                    .csManagementGroupId = 1}));
    }

    // A missing management group goes into the body as 0 and does not block done, unlike in the
    // register form, where all three picks are required.
    void editWithoutACsGroupSendsZero()
    {
        FormRig rig;
        const AccountAttribute edited =
            attribute(7, u"C"_s, base(3, u"C"_s), group(2, u"RPのみ"_s, true, false), nullptr);
        const Groups groups = allGroups();
        rig.form().prefillLocation(allBases(), edited);
        rig.form().prefillGroup(AttributeBox::rpGroup, groups, edited);
        rig.form().prefillGroup(AttributeBox::csGroup, groups, edited);
        QVERIFY(!rig.form().shownGroup(groups, AttributeBox::csGroup));
        // A single pick is enough because the fill supplied the base. Position 0 is group 1, which
        // replaces the stored group 2 in the body.
        rig.form().pickGroup(AttributeBox::rpGroup, groups.at(0), edited);
        QVERIFY(rig.done());
        QCOMPARE(rig.form().editingEntity(edited).csManagementGroupId, 0);
        QCOMPARE(rig.form().editingEntity(edited).rendezvousPointDisplayGroupId, 1);
    }

    // An attribute without a base is never saved nameless: a group pick alone does not enable done.
    void editWithoutABaseWaitsForOne()
    {
        FormRig rig;
        const AccountAttribute edited =
            attribute(8, u"基地なし"_s, nullptr, group(2, u"RPのみ"_s, true, false), nullptr);
        const Locations bases = allBases();
        // With no stored base the fill has nothing to look up, and the box must stay empty rather
        // than follow a null pointer.
        rig.form().prefillLocation(bases, edited);
        QVERIFY(!rig.form().shownLocation(bases, edited));
        rig.form().pickGroup(AttributeBox::rpGroup, allGroups().at(0), edited);
        QVERIFY(!rig.done());
        // The base was the last thing lacking, so done becomes enabled. Position 3 is base D, and
        // its name replaces the stored one in the body.
        rig.form().pickLocation(bases.at(3), edited);
        QVERIFY(rig.done());
        QCOMPARE(rig.form().editingEntity(edited).accountAttributeName, u"D"_s);
    }

    // A stored base the list no longer has leaves the box on its hint.
    void aStoredValueMissingFromTheListShowsTheHint()
    {
        FormRig rig;
        // Ids 99 and 98 occur in neither list, so the fill finds no match for either.
        const AccountAttribute edited =
            attribute(9, u"Z"_s, base(99, u"Z"_s), group(98, u"消えた"_s, true, true), nullptr);
        const Locations bases = allBases();
        const Groups groups = allGroups();
        rig.form().prefillLocation(bases, edited);
        rig.form().prefillGroup(AttributeBox::rpGroup, groups, edited);
        QVERIFY(!rig.form().shownLocation(bases, edited));
        QVERIFY(!rig.form().shownGroup(groups, AttributeBox::rpGroup));
        // "Nothing chosen" is a record with id 0, not a null pointer, so the provider's value can
        // be dereferenced here.
        QCOMPARE(rig.container.read(hv::locationProvider)->locationId, 0);
    }

    void theFormStartsEmptyEachTime()
    {
        FormRig rig;
        const Groups groups = allGroups();
        // All three boxes are filled and done is enabled first; otherwise the empty state checked
        // after reopening would prove nothing.
        rig.form().pickLocation(base(2, u"B"_s), std::nullopt);
        rig.form().pickGroup(AttributeBox::rpGroup, groups.at(0), std::nullopt);
        rig.form().pickGroup(AttributeBox::csGroup, groups.at(0), std::nullopt);
        QVERIFY(rig.done());
        rig.close();
        rig.open();
        // Holds one copy of the pointer so that both checks look at the same record.
        const std::shared_ptr<Location> empty = rig.container.read(hv::locationProvider);
        QCOMPARE(empty->locationId, 0);
        QVERIFY(empty->locationName.isEmpty());
        QCOMPARE(rig.container.read(hv::rpLocationGroupProvider)->locationGroupId, 0);
        QVERIFY(!rig.anyPicked());
        QVERIFY(!rig.done());
    }
};

// The form logic needs an event loop, for close(), but no widgets, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(TestAccountAttributeFormNotifier)
#include "tst_account_attribute_form_notifier.moc"
