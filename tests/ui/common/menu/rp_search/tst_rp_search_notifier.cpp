/*
 * Checks the rendezvous point search form from its dropdowns to the sorted result list, against a
 * real database filled with the fixture. Each case gets a new store and container, signs a user in
 * and waits until the points, the index and the dropdown data are loaded, because later checks
 * read them without waiting. A search compiles the form into a query, and searched() runs that
 * query against the store and through the index and demands the same points from both. Two cases
 * block the global thread pool to press search while the index is still being built. The last ones
 * check the sort key and the bearing, distance and time text on their own.
 */
#include <algorithm>
#include <memory>
#include <optional>

#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_read_providers.h"
#include "rp_search_fixture.h"
#include "state/provider.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"

using namespace Qt::StringLiterals;
using hv::RpSearchConditionState;
using hv::test::RpFixture;

namespace {

// Bounds the blocking waits only; the QTRY macros poll with their own default timeout.
constexpr std::chrono::seconds kLimit{20};

// Keeps the order of the list, so comparisons check order as well as content. A point without an
// id becomes -1, which no stored point has.
QList<qint64> idsOf(const QList<std::shared_ptr<hv::RendezvousPoint>> &points)
{
    QList<qint64> ids;
    for (const auto &point : points) {
        ids.append(point->rendezvousPointId.value_or(-1));
    }
    return ids;
}

QStringList namesOf(const QList<std::shared_ptr<hv::City>> &cities)
{
    QStringList names;
    for (const auto &city : cities) {
        names.append(city->cityName);
    }
    return names;
}

QStringList namesOf(const QList<std::shared_ptr<hv::Prefecture>> &prefectures)
{
    QStringList names;
    for (const auto &prefecture : prefectures) {
        names.append(prefecture->prefectureName);
    }
    return names;
}

// Builds a signed-in user as the form needs one: a role, perhaps a display group and perhaps a
// base. Without a group or base the attribute stays unset, which is a case of its own in the
// tests.
std::shared_ptr<hv::User> userOf(hv::UserRole role, std::optional<qint64> displayGroup,
                                 std::shared_ptr<hv::Location> base = nullptr)
{
    auto user = std::make_shared<hv::User>();
    user->userId = u"u1"_s;
    // code() is found through the namespace of its argument type, so it needs no hv:: here.
    user->role = code(role).toString();
    hv::AccountAttribute attribute;
    attribute.location = std::move(base);
    if (displayGroup) {
        // Only the id of this group counts. It carries no bases, yet a search for a user of group
        // 1 finds points of A and B, which the stored group 1 lists.
        attribute.rendezvousPointDisplayGroup = RpFixture::group(*displayGroup, u"g"_s, {});
    }
    user->accountAttribute = attribute;
    return user;
}

} // namespace

class TestRpSearchNotifier : public QObject
{
    Q_OBJECT

    std::optional<hv::test::RpStore> _store;
    // Borrowed from _store: valid from init() to cleanup(), and to be set again whenever a test
    // replaces the store.
    hv::ProviderContainer *_container = nullptr;

    hv::RpSearchConditionNotifier &form() { return _container->notifier(hv::rpSearchConditionProvider); }

    // The ids the store's compiled query finds, in the store's order; the index must find them in the
    // column's.
    QList<qint64> searched()
    {
        // The query is compiled from the form at this moment, so the conditions must be set before
        // searched() is called. The index must be ready too, as a search waits for it otherwise.
        form().search();
        const auto query = _container->read(hv::_rpSearchQueryProvider);
        const auto fromStore =
            hv::test::awaitProvider(*_container, hv::rendezvousPointQueryableProvider(query->filter), kLimit);
        const auto fromIndex = hv::test::awaitProvider(*_container, hv::rpListProvider, kLimit);
        // The store result is put into the column's order first, so the comparison covers the ids
        // and the index's sorting together.
        if (idsOf(hv::sortedByRpSortKey(fromStore)) != idsOf(fromIndex)) {
            qWarning() << "store" << idsOf(fromStore) << "index" << idsOf(fromIndex);
            // An impossible id instead of an empty list: some rows expect nothing to be found, and
            // an empty result would let a disagreement pass there.
            return {-1};
        }
        return idsOf(fromStore);
    }

private slots:
    void init()
    {
        // Qt calls init() before each test function and each data row, so no form state or stored
        // point carries over.
        _store.emplace();
        _container = &_store->container();
        _container->set(hv::loginUserProvider, userOf(hv::UserRole::general, 1));
        // Holds the index and the menu state as the open panel does.
        hv::test::awaitProvider(*_container, hv::rendezvousPointProvider, kLimit);
        // Having the points is not the same as having the index, which is built from them on the
        // thread pool afterwards, hence the further wait.
        QTRY_VERIFY(!_container->read(hv::_rpSearchIndexProvider).isLoading());
        // The index holds all 11 points, including the ungrouped, the disabled and the one without
        // a base; leaving them out is up to the search.
        QCOMPARE((*_container->read(hv::_rpSearchIndexProvider).value())->points.size(), 11);
        // The dropdown tests read their lists synchronously, so the groups, prefectures and cities
        // have to be loaded before a test begins.
        hv::test::awaitProvider(*_container, hv::locationGroupRPDisplayProvider, kLimit);
        hv::test::awaitProvider(*_container, hv::prefecturesProvider, kLimit);
        hv::test::awaitProvider(*_container, hv::allCitiesProvider, kLimit);
    }

    void cleanup()
    {
        // Cleared before the container it points to is destroyed with the store.
        _container = nullptr;
        _store.reset();
    }

    // The form's conditions found by the compiled query and by the index alike.
    void query_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("gps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QList<qint64>>("found");
        // Group "-1" stands for all groups, which still leaves out ids 8 and 9. The number matches
        // anywhere in the text: "12" is in "012" (id 3) and "1203" (id 4).
        QTest::newRow("GPS 12") << u"-1"_s << u"12"_s << QString() << QString() << false << QList<qint64>{3, 4};
        // The star spans any run of characters: "1203" has a 3 after its 1, "012" has none.
        QTest::newRow("GPS 1*3") << u"-1"_s << u"1*3"_s << QString() << QString() << false << QList<qint64>{4};
        QTest::newRow("GPS AB, not ab") << u"-1"_s << u"AB"_s << QString() << QString() << false << QList<qint64>{6};
        // The question mark needs a character to stand for, so "1" (id 1) drops out while "10",
        // "012", "1203" and "11" stay.
        QTest::newRow("GPS ? is one character")
            << u"-1"_s << u"1?"_s << QString() << QString() << false << QList<qint64>{2, 3, 4, 10};
        // "[" opens a character set in common wildcard patterns, so it must be taken literally to
        // find "[A]広場".
        QTest::newRow("name [A literally") << u"-1"_s << QString() << u"[A"_s << QString() << false << QList<qint64>{2};
        QTest::newRow("name with a blank is not trimmed")
            << u"-1"_s << QString() << u" 北"_s << QString() << false << QList<qint64>{};
        // Id 3 has status 1, id 4 none and id 11 status 2, so ticking the box drops all three.
        QTest::newRow("ticked: enabled only")
            << u"-1"_s << QString() << QString() << QString() << true << QList<qint64>{1, 2, 5, 6, 7, 10};
        // Unticking brings back ids 3 and 4 but not 11, whose status 2 is excluded either way.
        QTest::newRow("unticked: never disabled")
            << u"-1"_s << QString() << QString() << QString() << false << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 10};
        // Group 3 lists only a base without points, so no base is offered and the search is left
        // with the empty base name, which id 9 has.
        QTest::newRow("group offering no base")
            << u"3"_s << QString() << QString() << QString() << true << QList<qint64>{9};
        QTest::newRow("unknown group") << u"99"_s << QString() << QString() << QString() << true << QList<qint64>{9};
        QTest::newRow("group 1") << u"1"_s << QString() << QString() << QString() << true
                                 << QList<qint64>{1, 2, 5, 6, 10};
        QTest::newRow("type 医療機関RP") << u"-1"_s << QString() << QString() << u"医療機関RP"_s << false
                                         << QList<qint64>{2, 4};
    }
    void query()
    {
        QFETCH(QString, group);
        QFETCH(QString, gps);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, ticked);
        QFETCH(QList<qint64>, found);
        form().selectLocationGroup(group);
        form().setGpsNumber(gps);
        form().setName(name);
        form().selectType(type);
        // The box starts ticked, so it is toggled only for the unticked rows.
        if (!ticked) {
            form().toggleStatus();
        }
        QCOMPARE(searched(), found);
    }

    // A fire headquarters offered trimmed finds every point stored with blanks around it, and the cities of
    // all of them (the ungrouped base's point is not found).
    void fireHeadquartersFindsEverySpelling()
    {
        form().selectLocationGroup(u"-1"_s);
        form().selectPrefecture(u"13"_s, u"東京都"_s);
        // The offered names depend on a read of the store that runs asynchronously. The coroutine
        // awaits that read for the current filter and only then takes the list derived from it.
        // The container is passed as a parameter because parameters are copied into the coroutine
        // frame, while captures live in the closure object.
        const QStringList offered = hv::test::awaitTask(
            [](hv::ProviderContainer *container) -> QCoro::Task<QStringList> {
                const auto filter = container->read(hv::rpSearchConditionProvider).fireHeadquarterSearchQuery;
                co_await container->future(hv::fireHeadquartersInRRQueryableProvider(filter));
                co_return container->read(hv::_fireHeadquarterProvider);
            }(_container),
            kLimit);
        // Id 2 comes first, ids 5 and 2 name it once, 999999999 (none) is dropped with its empty name.
        QCOMPARE(offered, (QStringList{u"中央消防本部"_s, u"港消防本部"_s}));
        QVERIFY(_container->read(hv::_enalbeFireHeadquarterProvider));
        form().selectFireHeadquarters(offered.first());
        // Ids 1 and 5 lie in 13102 and id 2 in 13101, so 中央区 is named once. The expected order is
        // not that of the codes, which would put 千代田区 first.
        QTRY_COMPARE(namesOf(_container->read(hv::_citiesListProvider)), (QStringList{u"中央区"_s, u"千代田区"_s}));
        // Id 1 is stored with a leading blank and id 2 with a trailing U+3000, yet the trimmed
        // name finds both. Id 8 has the same headquarters but belongs to base D, which no group
        // lists.
        QCOMPARE(searched(), (QList<qint64>{1, 2, 5}));
        // Without a prefecture the cities come from every prefecture.
        form().selectPrefecture(u"-1"_s, QString());
        QVERIFY(!_container->read(hv::_enalbeCityProvider));
        // Either a prefecture or a fire headquarters is enough to enable the city dropdown; here
        // the headquarters alone does it.
        form().selectFireHeadquarters(u"横浜消防局"_s);
        QVERIFY(_container->read(hv::_enalbeCityProvider));
        QTRY_COMPARE(namesOf(_container->read(hv::_citiesListProvider)), QStringList{u"横浜市"_s});
    }

    // What each dropdown clears, and what it offers below it.
    void cascade()
    {
        // No default group has been applied yet, so the group code is still empty and no base is
        // offered. This differs from "-1", which offers the bases of all groups.
        QCOMPARE(_container->read(hv::_rpLocationNameInLocationGroupStateProvider), QStringList());
        form().selectLocationGroup(u"-1"_s);
        // Every grouped base with points, the first listing counts; D is in no group, 空き基地 has no points.
        QCOMPARE(_container->read(hv::_rpLocationNameInLocationGroupStateProvider),
                 (QStringList{u"A基地"_s, u"B基地"_s, u"C基地"_s}));
        QCOMPARE(namesOf(_container->read(hv::_prefecturesInLocationProvider)),
                 (QStringList{u"埼玉県"_s, u"東京都"_s, u"神奈川県"_s, u"大阪府"_s}));
        // With a single group the prefectures narrow to those of its points: A and C have points
        // in 13 and 14 only, so 11 and 27 disappear.
        form().selectLocationGroup(u"2"_s);
        QCOMPARE(_container->read(hv::_rpLocationNameInLocationGroupStateProvider),
                 (QStringList{u"C基地"_s, u"A基地"_s}));
        QCOMPARE(namesOf(_container->read(hv::_prefecturesInLocationProvider)),
                 (QStringList{u"東京都"_s, u"神奈川県"_s}));

        // Once a base is chosen the prefectures follow that base alone: ids 5 and 6 give 13 and
        // 11, although the selected group 2 does not list B基地.
        form().selectLocation(u"B基地"_s);
        QCOMPARE(namesOf(_container->read(hv::_prefecturesInLocationProvider)),
                 (QStringList{u"埼玉県"_s, u"東京都"_s}));
        QVERIFY(_container->read(hv::_enalbeFireHeadquarterProvider));
        QVERIFY(!_container->read(hv::_enalbeCityProvider));
        form().selectPrefecture(u"13"_s, u"東京都"_s);
        form().selectCity(u"13102"_s, u"中央区"_s);
        // Cities of the prefecture at this base, any fire headquarters.
        QTRY_COMPARE(namesOf(_container->read(hv::_citiesListProvider)), QStringList{u"中央区"_s});
        RpSearchConditionState state = _container->read(hv::rpSearchConditionProvider);
        QCOMPARE(state.rpCityNameState, u"中央区"_s);

        // Clears only what lies below it: the city goes back to "-1" with an empty name, the
        // prefecture stays.
        form().selectFireHeadquarters(u"中央消防本部"_s);
        state = _container->read(hv::rpSearchConditionProvider);
        QCOMPARE(state.selectedCityCode, u"-1"_s);
        QCOMPARE(state.rpCityNameState, QString());
        QCOMPARE(state.rpPrefectureNameState, u"東京都"_s);

        // An empty base is a choice as well. It resets the prefecture and the headquarters and
        // disables both lower dropdowns, but it still leaves a headquarters query in the state.
        form().selectLocation(QString());
        state = _container->read(hv::rpSearchConditionProvider);
        QCOMPARE(state.selectedPrefectureCode, u"-1"_s);
        QCOMPARE(state.rpFireHeadquartersNameState, QString());
        QVERIFY(!_container->read(hv::_enalbeFireHeadquarterProvider));
        QVERIFY(!_container->read(hv::_enalbeCityProvider));
        QVERIFY(state.fireHeadquarterSearchQuery);

        // Choosing a group goes one step further and drops that query, so no headquarters from the
        // earlier choice stay on offer.
        form().selectLocationGroup(u"1"_s);
        state = _container->read(hv::rpSearchConditionProvider);
        QVERIFY(!state.fireHeadquarterSearchQuery);
        QCOMPARE(_container->read(hv::_fireHeadquarterProvider), QStringList());
    }

    void defaultGroup_data()
    {
        QTest::addColumn<hv::UserRole>("role");
        QTest::addColumn<std::optional<qint64>>("group");
        QTest::addColumn<QString>("code");
        // The optionals are spelled out because a value streamed into a test row must have exactly
        // the type of its column.
        QTest::newRow("general") << hv::UserRole::general << std::optional<qint64>(2) << u"2"_s;
        QTest::newRow("cs without group") << hv::UserRole::cs << std::optional<qint64>() << u"-1"_s;
        // This role and the next have a display group as well, yet start with all groups: the role
        // is considered before the group.
        QTest::newRow("data admin") << hv::UserRole::dataAdmin << std::optional<qint64>(2) << u"-1"_s;
        QTest::newRow("emergency") << hv::UserRole::emergency << std::optional<qint64>(2) << u"-1"_s;
    }
    void defaultGroup()
    {
        QFETCH(hv::UserRole, role);
        QFETCH(std::optional<qint64>, group);
        QFETCH(QString, code);
        _container->set(hv::loginUserProvider, userOf(role, group));
        form().applyDefaultGroup();
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, code);
        // A set group stays.
        _container->set(hv::loginUserProvider, userOf(hv::UserRole::general, 3));
        form().applyDefaultGroup();
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, code);
    }

    // A form still shown after a sign-out sets no group for nobody: the next user's default follows.
    void noDefaultGroupWhileNobodyIsSignedIn()
    {
        _container->set(hv::loginUserProvider, hv::User::emptyUser());
        form().applyDefaultGroup();
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, QString());
        _container->set(hv::loginUserProvider, userOf(hv::UserRole::general, 2));
        form().applyDefaultGroup();
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, u"2"_s);
    }

    // The reset empties the form but keeps the search and the open results; on logout the group waits for
    // the next user.
    void reset()
    {
        form().applyDefaultGroup();
        form().selectLocationGroup(u"-1"_s);
        form().selectLocation(u"A基地"_s);
        form().setGpsNumber(u"1"_s);
        form().setName(u"北"_s);
        form().selectType(u"医療機関RP"_s);
        form().toggleStatus();
        _container->read(hv::menuStateProvider);
        // The subscription keeps the menu state in use until the end of the test, so the later
        // reads see the state left by tapSearch() and not a newly created one.
        const hv::ProviderSubscription menu = _container->listen(hv::menuStateProvider, [](auto, auto) {});
        _container->notifier(hv::menuStateProvider).tapSearch();
        // Nothing is found because the only name with 北 is 北RP, id 1, whose type is 0 and not
        // 医療機関RP. An empty result still has to open the result panel.
        QCOMPARE(searched(), (QList<qint64>{}));
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendeWithRpSearchResult);
        const auto query = _container->read(hv::_rpSearchQueryProvider);
        const auto filter = _container->read(hv::rpSearchConditionProvider).fireHeadquarterSearchQuery;

        _container->read(hv::sidePanelSearchProvider)->resetRpSearchCondition(false);
        // Starts from a default state and sets just the two fields that may differ, so the
        // comparison of whole states catches any condition the reset forgets.
        RpSearchConditionState expected;
        // The group returns to the signed-in user's default, 1, and not to the "-1" picked above.
        expected.selectedLocationGroupCode = u"1"_s;
        expected.fireHeadquarterSearchQuery = filter;
        QVERIFY(_container->read(hv::rpSearchConditionProvider) == expected);
        QCOMPARE(_container->read(hv::_rpSearchQueryProvider), query);
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendeWithRpSearchResult);

        // The logout reset leaves the group code empty instead of applying the old user's default;
        // applyDefaultGroup() acts only on an empty code, so the data admin below gets "-1".
        _container->read(hv::sidePanelSearchProvider)->resetRpSearchCondition(true);
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, QString());
        _container->set(hv::loginUserProvider, userOf(hv::UserRole::dataAdmin, 2));
        form().applyDefaultGroup();
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, u"-1"_s);
    }

    // A change of the stored points reads the same search again; a change of the form does not.
    void listFollowsTheStoreNotTheForm()
    {
        form().selectLocationGroup(u"-1"_s);
        form().setGpsNumber(u"5"_s);
        QCOMPARE(searched(), QList<qint64>{7});
        // Changes the form without a search: "1" would find other points, so a list still holding
        // id 7 comes from the stored query.
        form().setGpsNumber(u"1"_s);
        QCOMPARE(idsOf(_container->read(hv::rpListProvider).value().value()), QList<qint64>{7});
        hv::test::awaitTask(_store->db().write([](hv::WriteTxn &txn) {
            // A copy of id 7 under a new id: same base and same GPS number "5", so the unchanged
            // query must find it as well.
            auto point = RpFixture::points().at(6);
            point->rendezvousPointId = 20;
            txn.collection(hv::rendezvousPointSchema()).put(point);
        }),
                            kLimit);
        _container->invalidate(hv::rendezvousPointProvider);
        // The list is unwrapped at each poll, which relies on the earlier result staying readable
        // during the reload. Ids 7 and 20 have equal sort codes, so the id decides their order.
        QTRY_COMPARE(idsOf(_container->read(hv::rpListProvider).value().value()), (QList<qint64>{7, 20}));
    }

    // "検索" pressed while the first index is built waits for it: the offered bases come from the index, so a
    // search before it would look for the empty base only.
    void searchBeforeTheIndex()
    {
        // init() has already built an index for the first store, so that store is thrown away and
        // a new one made whose index has not been started.
        cleanup();
        _store.emplace();
        _container = &_store->container();
        // The pool the index is built on is held until the search is pressed, so the index cannot be done before
        // it.
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int poolThreads = pool.maxThreadCount();
        const auto poolHeld = std::make_shared<QSemaphore>(); // outlives the test if a thread starts late
        // The semaphore starts at zero, so each task blocks the thread it runs on. One task for
        // each thread the pool may have leaves none for the index, which has to queue.
        for (int i = 0; i < poolThreads; ++i) {
            pool.start([poolHeld] { poolHeld->acquire(); });
        }
        // A failed QVERIFY returns from the function at once; without this guard the blocked
        // threads would never end and would hang the tests that follow.
        auto releasePool = qScopeGuard([&] { poolHeld->release(poolThreads); }); // on a failed check too
        _container->set(hv::loginUserProvider, userOf(hv::UserRole::general, 1));
        const hv::ProviderSubscription menu = _container->listen(hv::menuStateProvider, [](auto, auto) {});
        form().applyDefaultGroup();
        QVERIFY(_container->read(hv::_rpSearchIndexProvider).isLoading());
        form().search();
        // The guard is dismissed because the release is done by hand: it must come before the
        // waiting checks below, which need the index and thus a free thread.
        releasePool.dismiss();
        poolHeld->release(poolThreads);
        // Nothing since search() has run the event loop, which the next check does while it polls.
        QVERIFY(_container->read(hv::rpSearchConditionProvider).searchPending);
        QTRY_VERIFY(!_container->read(hv::rpSearchConditionProvider).searchPending &&
                    _container->read(hv::rpListProvider).hasValue() &&
                    !_container->read(hv::rpListProvider).isLoading());
        // With equal management codes the GPS numbers decide: 1, 10, 11, AB, ab. Case counts
        // there, since a folded AB and ab would tie and put id 5 before id 6.
        QCOMPARE(idsOf(*_container->read(hv::rpListProvider).value()), (QList<qint64>{1, 2, 10, 6, 5}));
        QVERIFY(!_container->read(hv::rpSearchConditionProvider).searchPending);
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendeWithRpSearchResult);
    }

    // "検索" pressed while an update's points are indexed waits for that index: a base the update brings (listed
    // by a group, without points before) is offered, and its points are found.
    void searchDuringTheRebuild()
    {
        form().selectLocationGroup(u"-1"_s);
        // Runs a first search, so a query and a list from the old index exist before the update;
        // both must be replaced later.
        QVERIFY(!searched().contains(30));
        hv::test::awaitTask(_store->db().write([](hv::WriteTxn &txn) {
            auto point = RpFixture::points().at(0);
            point->rendezvousPointId = 30;
            // Groups 2 and 3 list this base, but it had no points and was therefore not offered.
            // The new point alone makes it available.
            point->locationName = u"空き基地"_s;
            txn.collection(hv::rendezvousPointSchema()).put(point);
        }),
                            kLimit);
        // The pool the index is built on is held until the search is pressed, so the new index cannot be done
        // before it.
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int poolThreads = pool.maxThreadCount();
        const auto poolHeld = std::make_shared<QSemaphore>();
        for (int i = 0; i < poolThreads; ++i) {
            pool.start([poolHeld] { poolHeld->acquire(); });
        }
        auto releasePool = qScopeGuard([&] { poolHeld->release(poolThreads); });
        _container->invalidate(hv::rendezvousPointProvider);
        // Polled because the index need not be loading right after the invalidation. The blocked
        // pool then keeps it in that state.
        QTRY_VERIFY(_container->read(hv::_rpSearchIndexProvider).isLoading());
        // The old index is still readable while the new one is built. A search that merely asked
        // whether an index exists would go ahead with the old bases and miss the new one.
        QVERIFY(_container->read(hv::_rpSearchIndexProvider).hasValue());
        form().search();
        releasePool.dismiss();
        poolHeld->release(poolThreads);
        // Old values stay available during a reload, so hasValue() alone would be met too early;
        // each part must also have stopped loading.
        QTRY_VERIFY(!_container->read(hv::rpSearchConditionProvider).searchPending &&
                    !_container->read(hv::_rpSearchIndexProvider).isLoading() &&
                    _container->read(hv::rpListProvider).hasValue() &&
                    !_container->read(hv::rpListProvider).isLoading());
        // Checks the compiled query itself: the new base must be among its names, which shows it
        // was built after the new index arrived.
        QVERIFY(_container->read(hv::_rpSearchQueryProvider)->locationNames.contains(u"空き基地"_s));
        QVERIFY(idsOf(*_container->read(hv::rpListProvider).value()).contains(30));
    }

    void sortKey()
    {
        const auto point = [](qint64 id, std::optional<QString> sub, std::optional<QString> major,
                              std::optional<QString> gps) {
            auto p = std::make_shared<hv::RendezvousPoint>();
            p->rendezvousPointId = id;
            p->managementCodeSub = std::move(sub);
            p->managementCodeMajor = std::move(major);
            p->gpsNumber = std::move(gps);
            return p;
        };
        // Id 4 leads with its blank sub code, then id 3 with A. The rest share B once id 1's "b"
        // is upper-cased: id 6 has a blank major, ids 2 and 5 tie on "1" and go by id, and id 1
        // with "10" comes last.
        const QList<std::shared_ptr<hv::RendezvousPoint>> list{
            point(1, u"b"_s, u"A"_s, u"10"_s), point(2, u"B"_s, u"A"_s, u"1"_s),
            point(3, u"A"_s, u"Z"_s, u"1"_s),  point(4, std::nullopt, u"Z"_s, u"1"_s),
            point(5, u"B"_s, u"A"_s, u"1"_s),  point(6, u"B"_s, std::nullopt, u"9"_s)};
        // Sub before major, upper-cased, a blank for missing, "1" before "10", equal codes by id.
        const QList<qint64> expected{4, 3, 6, 2, 5, 1};
        QCOMPARE(idsOf(hv::sortedByRpSortKey(list)), expected);
        // The same points from the other end must give the same order, so ties are settled by the
        // id and not by the place in the input.
        QList<std::shared_ptr<hv::RendezvousPoint>> reversed(list.crbegin(), list.crend());
        QCOMPARE(idsOf(hv::sortedByRpSortKey(reversed)), expected);
    }

    void figures_data()
    {
        QTest::addColumn<std::optional<qint64>>("speed");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<QString>("text");
        // From 35.0, 139.0 the point is 14.4 km away, which is 7.8 nautical miles; at 100 knots
        // that takes about 4.7 minutes, shown as 5.
        QTest::newRow("100 kt") << std::optional<qint64>(100) << 35.1 << std::optional<double>(139.1)
                                << u"39/7.8nm 14.4km/5分"_s;
        // A missing speed gives 0 minutes and leaves the bearing and distance in place, while a
        // missing coordinate replaces the whole text with "-".
        QTest::newRow("no speed") << std::optional<qint64>() << 35.1 << std::optional<double>(139.1)
                                  << u"39/7.8nm 14.4km/0分"_s;
        // The point lies just west of due north, so the bearing rounds up to 360 and is not turned
        // into 0. The 59.9 miles take 36 minutes at 100 knots.
        QTest::newRow("359.96° shows 360")
            << std::optional<qint64>(100) << 36.0 << std::optional<double>(138.999143) << u"360/59.9nm 111.0km/36分"_s;
        QTest::newRow("point without longitude")
            << std::optional<qint64>(100) << 35.1 << std::optional<double>() << u"-"_s;
    }
    void figures()
    {
        QFETCH(std::optional<qint64>, speed);
        QFETCH(double, latitude);
        QFETCH(std::optional<double>, longitude);
        QFETCH(QString, text);
        auto base = std::make_shared<hv::Location>();
        base->latitude = 35.0;
        base->longitude = 139.0;
        base->flightSpeed = speed;
        hv::RendezvousPoint point;
        point.latitude = latitude;
        point.longitude = longitude;
        // The user is a temporary that ends with this statement; the returned pointer and the
        // local base keep the location alive for the next line.
        const auto figureBase = hv::figureBaseOf(userOf(hv::UserRole::cs, 1, base).get());
        QCOMPARE(hv::bearingDistanceTimeText(figureBase.get(), point), text);
    }

    void noFiguresWithoutABase()
    {
        auto base = std::make_shared<hv::Location>();
        base->latitude = 35.0;
        base->longitude = 139.0;
        // The base is complete at this point, so the null result comes from the role alone. The
        // next check has the opposite case: a role that may have figures, but no base.
        QVERIFY(!hv::figureBaseOf(userOf(hv::UserRole::dataAdmin, 1, base).get()));
        QVERIFY(!hv::figureBaseOf(userOf(hv::UserRole::general, 1).get()));
        // Done only after the role check, which needs a complete base. The base is then passed
        // directly, so the text function itself must handle the missing longitude.
        base->longitude.reset();
        hv::RendezvousPoint point;
        point.latitude = 35.1;
        point.longitude = 139.1;
        QCOMPARE(hv::bearingDistanceTimeText(base.get(), point), u"-"_s);
    }
};

// Supplies main() with an application object and runs the private slots; the .moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRpSearchNotifier)
#include "tst_rp_search_notifier.moc"
