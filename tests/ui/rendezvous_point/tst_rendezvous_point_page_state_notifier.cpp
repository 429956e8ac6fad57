// The management page's search, pager, sort, selection and search conditions against fake repositories.
#include <memory>
#include <optional>

#include <QTest>

#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "state/change_announcements.h"
#include "state/change_list_gate.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/rendezvous_point_fakes.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/rendezvous_point/fire_headquarters_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::GpsSortType;
using hv::Location;
using hv::LocationGroup;
using hv::ProviderContainer;
using hv::RendezvousPoint;
using hv::RendezvousPointPageState;
using hv::UserRole;

namespace {

// Builds the exact line the fake repository records for a search. The group and location ids go in
// unquoted, so callers pass digits or the word null: searchLine(1, "7", "null") gives "page":1,
// "locationGroupId":7 and "locationId":null. The single texts value fills the GPS number, the
// point name and the address alike.
QString searchLine(qint64 page, const QString &group, const QString &location, const QString &texts = u""_s,
                   qint64 sort = 0)
{
    // The fire headquarters and the status are fixed here, so a test that expects another value
    // replaces that piece in the result. The page fills %1 first, the three texts then take %2 to
    // %4 in one call, and the sort code takes the remaining %5.
    return uR"(search {"page":%1,"locationGroupId":%2,"locationId":%3,"gpsNumber":"%4","fireHeadquarters":"",)"
           uR"("rendezvousPointName":"%4","address":"%4","rendezvousPointStatus":null,"sortType":%5})"_s.arg(page)
               .arg(group, location, texts)
               .arg(sort);
}

std::shared_ptr<Location> location(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, QList<std::shared_ptr<Location>> locations = {},
                                     bool csGroup = false)
{
    return std::make_shared<LocationGroup>(LocationGroup{.locationGroupId = id,
                                                         .locationGroupName = name,
                                                         .isCsManagementGroup = csGroup,
                                                         .locations = hv::ConstList(locations)});
}

// The CS group travels inside the account attribute. With a null csGroup the attribute is still
// set and only its group is missing, which is the "cs without group" case.
std::shared_ptr<hv::User> user(UserRole role, std::shared_ptr<LocationGroup> csGroup)
{
    auto u = std::make_shared<hv::User>(hv::User{.userId = u"u"_s, .role = hv::code(role).toString()});
    u->accountAttribute = hv::AccountAttribute{.csManagementGroup = std::move(csGroup)};
    return u;
}

// Ids count from 1 and GPS numbers from 1001, so at 20 rows a page the first id tells the page: 21
// is page 2 and 41 is page 3.
QList<std::shared_ptr<RendezvousPoint>> points(qsizetype count)
{
    QList<std::shared_ptr<RendezvousPoint>> list;
    for (qsizetype i = 1; i <= count; ++i) {
        list << std::make_shared<RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = i, .gpsNumber = QString::number(1000 + i)});
    }
    return list;
}

} // namespace

// Each test logs a user in through open(), drives the page state as the widgets would, lets
// settle() wait for the reply, and compares the requests recorded in _rp.calls with searchLine().
// Those calls pile up until a test clears them, so most checks clear the list right before the
// step they measure.
class TestRendezvousPointPageState final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    // Both recorder and script: calls holds what was asked, while points, the queued replies and
    // the gates decide the answers. Tests change it after the container is built, and later
    // requests see the change.
    hv::test::RpServer _rp;
    hv::test::AdminServer _admin;
    std::optional<ProviderContainer> _container;
    // Holds the page state alive as a shown page would. Dropping it is how a test leaves the page.
    std::optional<hv::ProviderSubscription> _keep;
    // The same object serves as the user's CS group and as an entry of the listed groups. Its
    // single base is 11.
    const std::shared_ptr<LocationGroup> _cs = group(7, u"CS"_s, {location(11, u"札幌"_s)}, true);

    // The user is set before the listen, because listening builds the page state and its first
    // search already depends on the role. The callback is empty since only the subscription itself
    // matters. Take a new reference after close(), as the next open() builds another state.
    RendezvousPointPageState &open(UserRole role, std::shared_ptr<LocationGroup> csGroup = nullptr)
    {
        _container->set(hv::loginUserProvider, user(role, std::move(csGroup)));
        _keep.emplace(_container->listen(hv::rendezvousPointPageStateProvider, [](const auto &, const auto &) {}));
        return _container->notifier(hv::rendezvousPointPageStateProvider);
    }

    // The state goes away on a later turn of the event loop, not when the subscription is dropped.
    // Without the wait, the next open() could meet the old state with the old user's role.
    void close()
    {
        _keep.reset();
        QTest::qWait(1);
        QTRY_VERIFY(!_container->exists(hv::rendezvousPointPageStateProvider));
    }

    // Returns a copy, so each check has to call it again to see the latest change.
    hv::RendezvousPointPageValue page() { return _container->read(hv::rendezvousPointPageStateProvider); }

    // The calls of the last turns once the search notifier has its reply and the pager has followed it.
    QStringList settle()
    {
        // Returns at once when nothing is loading, so settle() also serves steps that must send
        // nothing. The outcome of the wait is ignored on purpose: after a timeout the caller's
        // comparison of calls or rows is what fails.
        [[maybe_unused]] const bool answered =
            QTest::qWaitFor([this] { return !_container->read(hv::rendezvousPointNotifierProvider).isLoading(); });
        QTest::qWait(1);
        return _rp.calls;
    }

    // The ids in row order, -1 for a point without one. The list is empty when there is no reply
    // to show.
    QList<qint64> shownIds()
    {
        QList<qint64> ids;
        const auto &state = _container->read(hv::rendezvousPointNotifierProvider);
        // Two separate checks: the notifier may have no value, and the value it has may be a null
        // pointer.
        if (state.hasValue() && *state.value()) {
            for (const auto &p : (*state.value())->rendezvousPoints) {
                ids << p->rendezvousPointId.value_or(-1);
            }
        }
        return ids;
    }

private slots:
    void init()
    {
        _fixture.emplace();
        _clock.emplace();
        // The fakes are emptied before the overrides are made from them, so no call, queued reply
        // or gate from the previous test carries over.
        _rp = {};
        _admin = {};
        // 45 points make three pages of 20, 20 and 5 rows, the last starting at id 41.
        _rp.points = points(45);
        _admin.groups = {group(3, u"東"_s, {location(21, u"仙台"_s)}), _cs};
        // The order matters to the tests, which pick by position: first() is base 21 and at(1) is
        // base 11.
        _admin.locations = {location(21, u"仙台"_s), location(11, u"札幌"_s)};
        std::vector<hv::ProviderOverride> overrides = hv::test::fakeRendezvousPointRepositories(_rp);
        for (hv::ProviderOverride &o : hv::test::fakeAdminRepositories(_admin)) {
            overrides.push_back(std::move(o));
        }
        // The callback answers nothing for every failure it is handed. aFailedSearchIsTheError
        // relies on this, as it counts one request for the failure and one for the search after
        // it.
        _container.emplace(*_clock, std::move(overrides), [](int, const std::exception_ptr &) { return std::nullopt; });
    }

    void cleanup()
    {
        // Taken down in the reverse order of use: the subscription belongs to the container, and
        // the container runs on the clock.
        _keep.reset();
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    // The first search goes by role, with all nine keys: no group for a data administrator, the CS group for a cs
    // user (none when the user has none).
    void theFirstSearchFollowsTheRole_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("withGroup");
        QTest::addColumn<QString>("sent");
        // This user does have a CS group, which shows that the role decides and not the presence
        // of a group.
        QTest::newRow("data administrator") << UserRole::dataAdmin << true << searchLine(1, u"null"_s, u"null"_s);
        QTest::newRow("cs") << UserRole::cs << true << searchLine(1, u"7"_s, u"null"_s);
        QTest::newRow("cs without group") << UserRole::cs << false << searchLine(1, u"null"_s, u"null"_s);
    }
    void theFirstSearchFollowsTheRole()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, withGroup);
        QFETCH(QString, sent);
        // Opening alone sends the first search; the test calls no search method.
        open(role, withGroup ? _cs : nullptr);
        QCOMPARE(settle(), QStringList{sent});
        QCOMPARE(page().nowPage, 1);
        QCOMPARE(page()._totalPages, 3);
        QCOMPARE(shownIds().size(), 20);
    }

    // The conditions go out untrimmed; ids of 0 and below as null; "検索" asks for page 1.
    void theConditionsAreSentAsTheyStand()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        // settle() follows only the search, so the preselected group is awaited separately. Its id
        // of -1 is the one that has to go out as null.
        QTRY_COMPARE(page()._locationGroup->locationGroupId, -1);
        // Leaves page 1, otherwise the page number sent by the search below would prove nothing.
        state.nextPage();
        settle();
        state._gpsTextController().setText(u" a "_s);
        state._rpNameTextController().setText(u" a "_s);
        state._addressTextController().setText(u" a "_s);
        state.chooseLocation(hv::blankLocation());
        _rp.calls.clear();
        state.search();
        QCOMPARE(settle(), QStringList{searchLine(1, u"null"_s, u"null"_s, u" a "_s)});

        _rp.calls.clear();
        // Group, then base, then fire headquarters: choosing a group with bases resets the base
        // and clears the headquarters, so another order would lose a choice.
        state.chooseLocationGroup(_admin.groups.first());
        state.chooseLocation(_admin.locations.first());
        state.chooseFireHeadquarter(u"消防"_s);
        state.search();
        // Only the last call is compared, because choosing base 21 also records a request for its
        // fire headquarters in the same list.
        QCOMPARE(settle().last(), searchLine(1, u"3"_s, u"21"_s, u" a "_s)
                                      .replace(u"\"fireHeadquarters\":\"\""_s, u"\"fireHeadquarters\":\"消防\""_s));
    }

    // A reply for a page beyond the last asks once for the last page and shows that; a reply without pages asks
    // nothing more and leaves the pager at 0/0 with next and last inert.
    void aPageBeyondTheLastIsAskedAgain()
    {
        _rp.points = points(100);
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        // 100 points make five pages, so the pager stands on 5 when the data shrinks to three
        // pages below.
        state.lastPage();
        settle();
        QCOMPARE(page().nowPage, 5);
        _rp.points = points(45);
        _rp.calls.clear();
        state.searchLocations();
        // Page 5 is asked first because the pager knows nothing of the shrinking until the reply
        // arrives. That reply reports three pages, and page 3 is asked next.
        QCOMPARE(settle(), (QStringList{searchLine(5, u"null"_s, u"null"_s), searchLine(3, u"null"_s, u"null"_s)}));
        QCOMPARE(page().nowPage, 3);
        QCOMPARE(shownIds().first(), 41);

        _rp.points.clear();
        _rp.calls.clear();
        state.searchLocations();
        // The empty reply has no last page to fall back on, so the request for page 3 stays the
        // only one.
        QCOMPARE(settle(), QStringList{searchLine(3, u"null"_s, u"null"_s)});
        QCOMPARE(page().nowPage, 0);
        QCOMPARE(page()._totalPages, 0);
        QVERIFY(page()._noSearchResultError);
        _rp.calls.clear();
        state.nextPage();
        state.lastPage();
        QCOMPARE(settle(), QStringList());
    }

    // The pager steps within the pages; sort taps go none -> asc -> desc -> none, each from page 1.
    void thePagerAndTheSortStepAsTheySay()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        _rp.calls.clear();
        state.firstPage();
        state.previousPage();
        QCOMPARE(settle(), QStringList());
        state.nextPage();
        settle();
        state.lastPage();
        settle();
        // On page 3 of 3 these two send nothing, just as the first two calls did on page 1. The
        // moves that count are 1 to 2, 2 to 3, 3 to 2 and 2 to 1, hence four requests.
        state.nextPage();
        state.lastPage();
        state.previousPage();
        settle();
        state.firstPage();
        QCOMPARE(settle(), (QStringList{searchLine(2, u"null"_s, u"null"_s), searchLine(3, u"null"_s, u"null"_s),
                                        searchLine(2, u"null"_s, u"null"_s), searchLine(1, u"null"_s, u"null"_s)}));
        _rp.calls.clear();
        // Starts the taps from page 2, so that the first one visibly returns to page 1. mid(1)
        // below drops this request.
        state.nextPage();
        settle();
        for (int tap = 0; tap < 3; ++tap) {
            state.toggleGpsSort();
            settle();
        }
        QCOMPARE(page().gpsSortType, GpsSortType::none);
        // The sort goes out as a code: 3 for ascending, 4 for descending and 0 for none.
        QCOMPARE(_rp.calls.mid(1), (QStringList{searchLine(1, u"null"_s, u"null"_s, u""_s, 3),
                                                searchLine(1, u"null"_s, u"null"_s, u""_s, 4),
                                                searchLine(1, u"null"_s, u"null"_s, u""_s, 0)}));
    }

    // Of two searches the newer one shows, also when the older answers last.
    void theNewestSearchWins()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        auto held = std::make_shared<hv::test::Gate>();
        // Gates are keyed by the search's position, counted from 0. The opening search was 0, so
        // this holds the reply for page 2 while the one for page 3 goes through.
        _rp.searchGates[1] = held;
        state.nextPage();
        // The pager moves without waiting for a reply, so the second step asks for page 3 even
        // though page 2 is still held.
        state.nextPage();
        QTRY_COMPARE(_rp.searchCount, 3);
        QTRY_VERIFY(!_container->read(hv::rendezvousPointNotifierProvider).isLoading());
        QCOMPARE(shownIds().first(), 41);
        held->open();
        // Gives the late reply for page 2 time to arrive. If it were taken, the first row would
        // become 21.
        QTest::qWait(5);
        QCOMPARE(shownIds().first(), 41);
        QCOMPARE(page().nowPage, 3);
    }

    // A failed search is the error; the next search sends the same request.
    void aFailedSearchIsTheError()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        // The queued failure is used up by one search; later ones are answered from the points
        // again.
        _rp.searches.push_back(hv::test::networkFailure());
        _rp.calls.clear();
        state.nextPage();
        settle();
        QVERIFY(_container->read(hv::rendezvousPointNotifierProvider).hasError());
        state.searchLocations();
        // Both requests name page 2: the pager keeps its step although the search for it failed.
        QCOMPARE(settle(), (QStringList{searchLine(2, u"null"_s, u"null"_s), searchLine(2, u"null"_s, u"null"_s)}));
        QCOMPARE(shownIds().first(), 21);
    }

    // Changed points announced by the offline store's update search the shown page with the shown conditions
    // again, and clear the selection.
    void anAnnouncedChangeSearchesTheShownPageAgain()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        // The text is typed without pressing search, yet the search after the announcement carries
        // it.
        state._gpsTextController().setText(u"10"_s);
        state.nextPage();
        settle();
        state.toggleRow(21);
        QVERIFY(_container->read(hv::enableMultiDeleteProvider));
        _rp.calls.clear();
        hv::announceChange(*_container, hv::rendezvousPointsChangedProvider);
        QCOMPARE(settle(),
                 QStringList{
                     searchLine(2, u"null"_s, u"null"_s).replace(u"\"gpsNumber\":\"\""_s, u"\"gpsNumber\":\"10\""_s)});
        QVERIFY(page().selectedRendezvousPoints.isEmpty());
        QVERIFY(!_container->read(hv::enableMultiDeleteProvider));
    }

    // The page's own pull after a change brings what the search started beside it shows: its announcement searches
    // nothing more. An update that stores its changes while that pull waits for the change time's turn still
    // searches the page again.
    void anUpdateDuringTheOwnPullStillSearchesAgain()
    {
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        const QString shown = searchLine(1, u"null"_s, u"null"_s);
        // Takes the turn for the change time as an offline update would. As long as it is held,
        // the page's own pull has to wait.
        std::optional<hv::ChangeListPull> update = hv::test::awaitTask(
            _container->read(hv::changeListGateProvider)->acquire(hv::PreferenceKey::kRendezvousPointUpdatedAt));
        _rp.diffs.push_back(
            hv::ApiRendezvousPoints{.rendezvousPoints = hv::ConstList(points(1)), .latestUpdatedAt = u"t1"_s});
        _rp.calls.clear();
        state.searchAfterChange();
        // Only the search shows here. The pull has been started too, but its request is not sent
        // while the turn is taken.
        QCOMPARE(settle(), QStringList{shown});

        hv::announceChange(*_container, hv::rendezvousPointsChangedProvider);
        QCOMPARE(settle(), (QStringList{shown, shown}));

        // The provider's value grows with each announcement, so remembering it lets the test
        // notice the one made by the page's own pull.
        const quint64 announced = _container->read(hv::rendezvousPointsChangedProvider);
        // Releases the turn, and the waiting pull runs.
        update.reset();
        QTRY_VERIFY(_container->read(hv::rendezvousPointsChangedProvider) > announced);
        QTRY_VERIFY(!_container->read(hv::rendezvousPointDiffNotifierProvider).isLoading());
        // The third call is the pull itself. A third search would mean that the page had answered
        // its own announcement.
        QCOMPARE(settle(), (QStringList{shown, shown, u"diff "_s}));
    }

    // Ticking every row ticks the header box, unticking one unticks it; the header box ticks every row in order;
    // a search empties both.
    void theSelectionFollowsTheTicks()
    {
        // Few enough for one page, so ticking every row by hand is possible.
        _rp.points = points(3);
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        state.toggleRow(3);
        state.toggleRow(1);
        QVERIFY(!page().allRpSelected);
        state.toggleRow(2);
        QVERIFY(page().allRpSelected);
        QCOMPARE(_container->read(hv::selectedRendezvousPointIdsProvider), (QList<qint64>{3, 1, 2}));
        state.toggleRow(1);
        QVERIFY(!page().allRpSelected);
        QCOMPARE(_container->read(hv::selectedRendezvousPointIdsProvider), (QList<qint64>{3, 2}));
        // With some rows ticked, the header box selects all instead of clearing. The ids are
        // rebuilt in row order: 3, 2 becomes 1, 2, 3 and not 3, 2, 1.
        state.toggleAllRows();
        QVERIFY(page().allRpSelected);
        QCOMPARE(_container->read(hv::selectedRendezvousPointIdsProvider), (QList<qint64>{1, 2, 3}));
        state.toggleAllRows();
        QVERIFY(!page().allRpSelected);
        QVERIFY(!_container->read(hv::enableMultiDeleteProvider));
        state.toggleAllRows();
        state.search();
        QVERIFY(!page().allRpSelected);
        QVERIFY(page().selectedRendezvousPoints.isEmpty());
    }

    // The group rules: a data administrator starts on "全拠点グループ", a cs user on the CS group as listed. A group
    // with bases resets the base, "全拠点グループ" keeps it and loads every base again; both clear the fire
    // headquarters.
    void theGroupRulesFollowTheRole()
    {
        RendezvousPointPageState &cs = open(UserRole::cs, _cs);
        QTRY_COMPARE(page()._locationGroup->locationGroupName, u"CS"_s);
        QVERIFY(!cs.listsAllLocations());
        QCOMPARE(cs.groupLocations().size(), 1);
        // The cs page has to be gone before the role changes, so that the data administrator gets
        // a newly built state.
        close();

        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        // The base box shows every base.
        const hv::ProviderSubscription locations =
            _container->listen(hv::locationNotifierProvider, [](const auto &, const auto &) {});
        // The starting count for the reload checked below. The listener above stands in for the
        // base box and keeps the list in use.
        QTRY_COMPARE(_admin.callsStartingWith(u"GET locations"_s).size(), 1);
        QTRY_COMPARE(page()._locationGroup->locationGroupName, u"全拠点グループ"_s);
        QVERIFY(state.listsAllLocations());
        state.chooseLocation(_admin.locations.at(1));
        // Lets the load for base 11 finish before a headquarters is chosen from it.
        QTRY_VERIFY(!_container->read(hv::fireHeadquartersNotifierProvider).isLoading());
        state.chooseFireHeadquarter(u"x"_s);
        state.chooseLocationGroup(hv::blankLocationGroup());
        QCOMPARE(page()._location->locationId, 11);
        QCOMPARE(page()._fireHeadquarter, QString());
        // Disabled although base 11 is still chosen: a change of group turns the choice off even
        // when it keeps the base.
        QVERIFY(!page()._fireHeadquarterEnable);
        QTRY_COMPARE(_admin.callsStartingWith(u"GET locations"_s).size(), 2);
        state.chooseLocationGroup(_admin.groups.first());
        QCOMPARE(page()._location->locationId, -1);
        QVERIFY(!state.listsAllLocations());
        QCOMPARE(state.groupLocations().first()->locationId, 21);
    }

    // A base above 0 loads its fire headquarters and enables the choice; the blank base asks nothing and
    // disables it. Only the newest load shows; a retry loads the chosen base's again; a reopened page finds the
    // last list but starts disabled.
    void theFireHeadquartersFollowTheBase()
    {
        _rp.fireHeadquarters = {u"本部"_s};
        RendezvousPointPageState &state = open(UserRole::dataAdmin);
        settle();
        auto held = std::make_shared<hv::test::Gate>();
        // Holds the first headquarters load, the one for base 21, so that the load for base 11
        // overtakes it.
        _rp.fireHeadquartersGates[0] = held;
        state.chooseLocation(location(21, u"仙台"_s));
        // Enabled as soon as the base is chosen, while the reply is still held.
        QVERIFY(page()._fireHeadquarterEnable);
        state.chooseLocation(location(11, u"札幌"_s));
        const auto &headquarters = [this] { return _container->read(hv::fireHeadquartersNotifierProvider); };
        QTRY_VERIFY(!headquarters().isLoading());
        // The fake appends the base id to each name, which tells whose list is shown.
        QCOMPARE((*headquarters().value())->fireHeadquartersList.at(0), u"本部@11"_s);
        held->open();
        QTest::qWait(5);
        QCOMPARE((*headquarters().value())->fireHeadquartersList.at(0), u"本部@11"_s);

        _rp.fireHeadquartersLists.push_back(hv::test::networkFailure());
        state.chooseLocation(location(21, u"仙台"_s));
        QTRY_VERIFY(headquarters().hasError());
        state.retryFireHeadquarters();
        // Both conditions are needed, since the failed state before the retry is not loading
        // either.
        QTRY_VERIFY(!headquarters().isLoading() && !headquarters().hasError());
        // In order: the held load, the one that overtook it, the failed one and its retry.
        QCOMPARE(_rp.callsStartingWith(u"fireheadquarters"_s),
                 (QStringList{u"fireheadquarters 21"_s, u"fireheadquarters 11"_s, u"fireheadquarters 21"_s,
                              u"fireheadquarters 21"_s}));

        _rp.calls.clear();
        state.chooseLocation(hv::blankLocation());
        QVERIFY(!page()._fireHeadquarterEnable);
        QCOMPARE(page()._fireHeadquarter, QString());
        // Time for a request that must not come; without it the check could pass too early.
        QTest::qWait(5);
        QVERIFY(_rp.callsStartingWith(u"fireheadquarters"_s).isEmpty());

        state.chooseLocation(location(21, u"仙台"_s));
        QTRY_VERIFY(!headquarters().isLoading());
        close();
        open(UserRole::dataAdmin);
        QVERIFY(!page()._fireHeadquarterEnable);
        // The list lives in its own notifier and outlasts the page state, whereas the enabled flag
        // belongs to the page and starts again with no base chosen.
        QCOMPARE((*headquarters().value())->fireHeadquartersList.at(0), u"本部@21"_s);
    }
};

QTEST_MAIN(TestRendezvousPointPageState)
#include "tst_rendezvous_point_page_state_notifier.moc"
