/*
 * Reads the server's seeded data through the client's repositories, so that routes, JSON and model
 * parsing are exercised together. One test fetches each list once and compares its size, or a
 * telling field, with the seed; the other drives the rendezvous-point search by group, page and
 * GPS number. Neither writes anything, but the exact counts need a server whose seed has not been
 * changed by earlier calls.
 */
#include <QSet>

#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/fire_headquarters_repository.h"
#include "model/repository/flight_memo_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "tst_devserver_rest.h"

using namespace hv;
using namespace devserver_rest_test;
using namespace Qt::StringLiterals;

// value() is taken from each result directly, so these lines assume that the request succeeded.
// Changing the seeded data means changing the counts here.
void TestDevserverRest::readsEveryList()
{
    QVERIFY(run(repo(accountRepositoryProvider)->fetchUsers(u"demo"_s)).value().size() >= 4);
    QCOMPARE(run(repo(accountLinkRepositoryProvider)->fetchAccountLink(u"demo-cs"_s)).value()->accountAttributeId, 1);
    // An account without an attribute is a successful answer with an empty optional, not a
    // refusal.
    QCOMPARE(run(repo(accountLinkRepositoryProvider)->fetchAccountLink(u"demo-admin"_s)).value(), std::nullopt);
    QCOMPARE(run(repo(accountAttributeRepositoryProvider)->fetchAccountAttributes()).value().size(), 3);
    const auto attribute = run(repo(accountAttributeRepositoryProvider)->fetchAccountAttribute(1)).value();
    // The attribute carries its base as a nested object, so this checks the join as well as the
    // attribute's own fields.
    QCOMPARE(attribute->location->locationId, 1);
    QCOMPARE(run(repo(locationRepositoryProvider)->fetchLocations()).value().size(), 6);
    const auto groups = run(repo(locationGroupRepositoryProvider)->fetchLocationGroups()).value();
    QCOMPARE(groups.at(0)->embeddedLocation->size(), 2);
    QCOMPARE(run(repo(rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff()).value().rendezvousPoints.size(),
             30);
    QCOMPARE(run(repo(cautionRepositoryProvider)->fetchCautionsDiff()).value().cautions.size(), 3);
    QCOMPARE(run(repo(flightMemoRepositoryProvider)->fetchFlightMemosDiff(std::nullopt)).value().flightMemos.size(), 4);
    QCOMPARE(run(repo(prefecturesRepositoryProvider)->fetchPrefecturesDiff()).value().prefectures.size(), 5);
    QCOMPARE(run(repo(citiesRepositoryProvider)->fetchCitiesDiff()).value().cities.size(), 7);
    const ApiTown1 town1s = run(repo(town1sRepositoryProvider)->fetchTown1s(1)).value();
    QCOMPARE(town1s.town1s.size(), 13);
    // With no next page, the 13 entries above are the complete list and not just its first page.
    QCOMPARE(town1s.nextPage, std::nullopt);
    QCOMPARE(run(repo(town2sRepositoryProvider)->fetchTown2sDiff(std::nullopt)).value().town2s.size(), 26);
    const ApiBlock1Diff blocks = run(repo(block1sRepositoryProvider)->fetchBlock1sDiff(1, std::nullopt)).value();
    // The same constant bounds the demo rows in the archive tests, which keeps the list and the
    // archive in step.
    QCOMPARE(blocks.block1s.size(), kDemoBlocks);
    QVERIFY(run(repo(addressSyncurlRepositoryProvider)->fetchSync()).has_value());
    // Headquarters can be asked for by prefecture code or by base id; both ways have to find
    // something in the seed.
    QVERIFY(!run(repo(fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromPrefecture(u"13"_s))
                 .value()
                 .fireHeadquartersList.isEmpty());
    QVERIFY(!run(repo(fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromLocation(1))
                 .value()
                 .fireHeadquartersList.isEmpty());
}

// The search narrows by group (the points of its member bases), answers a page beyond the last as asked
// without rows, and a search without match with no pages.
void TestDevserverRest::searchesRendezvousPointsByGroupAndPage()
{
    // Takes the request by value, so that callers can name just the fields they filter on and
    // leave the others at their defaults.
    const auto search = [this](RendezvousPointSearch request) {
        return run(repo(rendezvousPointRepositoryProvider)->searchRendezvousPoints(request)).value();
    };
    const auto groups = run(repo(locationGroupRepositoryProvider)->fetchLocationGroups()).value();
    QSet<QString> members;
    for (const EmbeddedLocation &location : *groups.at(0)->embeddedLocation) {
        // Points are matched to bases by name. A missing name becomes an empty string on both
        // sides, so a nameless point counts as outside unless a member is nameless too.
        members.insert(location.locationName.value_or(QString()));
    }
    const ApiSearchRendezvousPoint all = search({});
    const ApiSearchRendezvousPoint group = search({.locationGroupId = groups.at(0)->locationGroupId});
    QVERIFY(!group.rendezvousPoints.isEmpty());
    // Some point lies outside the group, so the filter had something to drop.
    bool outside = false;
    // The unfiltered answer holds a single page, so every page is walked, from 1 up to totalPages,
    // until the whole set has been seen.
    for (qint64 page = 1; page <= all.totalPages; ++page) {
        for (const auto &point : search({.page = page}).rendezvousPoints) {
            outside = outside || !members.contains(point->locationName.value_or(QString()));
        }
    }
    QVERIFY(outside);
    for (const auto &point : group.rendezvousPoints) {
        QVERIFY(members.contains(point->locationName.value_or(QString())));
    }
    const ApiSearchRendezvousPoint beyond = search({.page = all.totalPages + 2});
    // The page number is echoed, not clamped: with 3 pages in all, asking for page 5 answers page
    // 5 of 3, with no rows.
    QCOMPARE(beyond.page, all.totalPages + 2);
    QCOMPARE(beyond.totalPages, all.totalPages);
    QVERIFY(beyond.rendezvousPoints.isEmpty());
    const ApiSearchRendezvousPoint none = search({.gpsNumber = u"no such number"_s});
    QCOMPARE(none.totalPages, 0);
    QVERIFY(none.rendezvousPoints.isEmpty());
    // An unknown group matches nothing. Were the filter ignored instead, the answer would have the
    // pages of the full list.
    QCOMPARE(search({.locationGroupId = 9999}).totalPages, 0);
}
