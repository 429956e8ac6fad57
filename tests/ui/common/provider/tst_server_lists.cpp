// The shared server lists: one fetch for all their watchers, a fresh one after the last watcher left, the
// newest fetch deciding the state, failures and undecodable replies as errors, and nothing written by a list
// disposed mid-request; a bump of their kind's change announcement fetches them again.
#include <memory>
#include <optional>

#include <QTest>

#include "dev_server.h"
#include "model/repository/location_group_repository.h"
#include "state/change_announcements.h"
#include "state/session_state_notifier.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/group_attribute_fakes.h"
#include "support/location_fakes.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"

using namespace Qt::StringLiterals;
using hv::AsyncValue;
using hv::Location;
using hv::ProviderContainer;
using hv::test::FakeLocationRepository;
using hv::test::Gate;

namespace {

using Locations = QList<std::shared_ptr<Location>>;
using State = AsyncValue<Locations>;

// Only the id and the name are set; the tests tell bases apart by name.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    auto location = std::make_shared<Location>();
    location->locationId = id;
    location->locationName = name;
    return location;
}

// A state without a value gives an empty list of names, so callers need not check for one first.
QStringList namesOf(const State &state)
{
    QStringList names;
    for (const auto &location : state.value().value_or(Locations())) {
        names << location->locationName;
    }
    return names;
}

// "loading", "error" or "data a,b", read in that order.
QString describe(const State &state)
{
    // Loading is asked first, so a state that is loading reads as such even if it also carries an
    // error or earlier rows.
    if (state.isLoading()) {
        return u"loading"_s;
    }
    if (state.hasError()) {
        return u"error"_s;
    }
    // An empty list gives "data " with the trailing space, which keeps it apart from the other two
    // answers.
    return u"data "_s + namesOf(state).join(u',');
}

} // namespace

// The first tests share the fixture's container, whose fake repository can hold back, replace and
// count fetches. The last two build a container of their own, one over a fake admin server and one
// over the development server, and leave the shared one alone.
class TestServerLists final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::shared_ptr<FakeLocationRepository> _repository;
    std::unique_ptr<ProviderContainer> _container;

    hv::LocationNotifier &notifier() { return _container->notifier(hv::locationNotifierProvider); }
    State state() { return _container->read(hv::locationNotifierProvider); }
    // The listener does nothing; the subscription is taken to keep the list alive, so the caller
    // must hold it for as long as the list is needed.
    hv::ProviderSubscription watch()
    {
        return _container->listen(hv::locationNotifierProvider, [](const State &, const State &) {});
    }

private slots:
    void init()
    {
        _app.emplace();
        _repository = std::make_shared<FakeLocationRepository>();
        _repository->locations = {base(1, u"八王子"_s), base(2, u"西東京"_s)};
        // The fake goes in as a pointer to its base class, while the test keeps the concrete one
        // to queue replies and read the fetch count.
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector<hv::ProviderOverride>{hv::locationRepositoryProvider.overrideWithValue(
                        std::shared_ptr<hv::LocationRepository>(_repository))});
    }

    void cleanup()
    {
        _container.reset();
        _repository.reset();
        _app.reset();
    }

    void watchersShareOneFetchAndALaterFirstWatcherFetchesAgain()
    {
        hv::ProviderSubscription page = watch();
        hv::ProviderSubscription dialog = watch();
        // The fetch cannot have finished yet, since the event loop has not run since the first
        // watch.
        QCOMPARE(describe(state()), u"loading"_s);
        QTRY_COMPARE(describe(state()), u"data 八王子,西東京"_s);
        QCOMPARE(_repository->fetches, 1);

        page.close();
        dialog.close();
        // Disposed at the next turn once nobody watches.
        QTRY_VERIFY(!_container->exists(hv::locationNotifierProvider));
        // The old notifier is gone by now, so this watch builds a new one, and the count of 2
        // shows that it did not reuse the earlier rows.
        hv::ProviderSubscription again = watch();
        QTRY_COMPARE(describe(state()), u"data 八王子,西東京"_s);
        QCOMPARE(_repository->fetches, 2);
    }

    void aFailedFetchIsAnErrorAndARetryShowsTheList_data()
    {
        QTest::addColumn<bool>("thrown");
        QTest::newRow("refused") << false;
        QTest::newRow("reply that does not decode") << true;
    }

    // A refusal comes back as a failed Result and an undecodable reply as an exception out of the
    // repository; both must end in the same error state.
    void aFailedFetchIsAnErrorAndARetryShowsTheList()
    {
        QFETCH(bool, thrown);
        // The queued reply serves the first fetch only; the retry then gets the repository's own
        // rows. The flag is captured by value because the lambda runs later.
        _repository->fetchReplies.push_back([thrown]() -> hv::Result<Locations> {
            if (thrown) {
                throw hv::test::UndecodableReply();
            }
            return hv::test::failureOf(500);
        });
        hv::ProviderSubscription page = watch();
        QTRY_COMPARE(describe(state()), u"error"_s);
        // Only the refused row has its exception type checked; for the other, being an error is
        // enough.
        if (!thrown) {
            QVERIFY_THROWS_EXCEPTION(hv::TransportError, std::rethrow_exception(state().error()));
        }

        // Awaiting the retry is enough for the new state to be in place, so the checks after it
        // need no polling.
        hv::test::awaitTask(notifier().fetchLocations());
        // The failure is not remembered.
        QCOMPARE(describe(state()), u"data 八王子,西東京"_s);
        QVERIFY(!state().hasError());
    }

    void theNewestFetchDecidesWhateverReplyArrivesLast()
    {
        auto slow = std::make_shared<Gate>();
        // There is one gate and one queued reply, both taken by the first load. That reply is an
        // empty list, so if it won in the end the state would read "data " without names.
        _repository->fetchGates = {slow};
        _repository->fetchReplies.push_back([] { return hv::Result<Locations>(hv::Success<Locations>{{}}); });
        hv::ProviderSubscription page = watch();
        // Lets the first load start and take the gate before the reload is called; otherwise the
        // reload could be the one held back.
        QCoreApplication::processEvents();
        QCOMPARE(describe(state()), u"loading"_s);

        // A save reloads while the first load still waits; the reload's rows hold the saved base.
        _repository->locations.append(base(3, u"新拠点"_s));
        hv::test::awaitTask(notifier().fetchLocations());
        QCOMPARE(describe(state()), u"data 八王子,西東京,新拠点"_s);

        // Only now does the older fetch get its empty reply, after the newer one has already set
        // three rows.
        slow->open();
        QCoreApplication::processEvents();
        QCOMPARE(describe(state()), u"data 八王子,西東京,新拠点"_s);
    }

    void aListDisposedMidFetchWritesNothing()
    {
        auto held = std::make_shared<Gate>();
        _repository->fetchGates = {held};
        QList<QString> heard;
        hv::ProviderSubscription page = _container->listen(
            hv::locationNotifierProvider, [&heard](const State &, const State &next) { heard << describe(next); });
        QCoreApplication::processEvents();
        // Closes the only watcher while the request is still held, so the list is disposed with a
        // fetch under way.
        page.close();
        QTRY_VERIFY(!_container->exists(hv::locationNotifierProvider));
        QCoreApplication::processEvents(); // the notifier is deleted later

        held->open();
        QCoreApplication::processEvents();
        // The list was never heard to change: neither the first loading state nor the late reply
        // reached the listener.
        QCOMPARE(heard, QList<QString>());
        // The late reply must not bring the provider back to life either.
        QVERIFY(!_container->exists(hv::locationNotifierProvider));
    }

    // The update of the offline store found the bases or the groups changed on the server: the watched list
    // fetches once more, and a bump of the other kind fetches nothing.
    void aBumpOfItsKindFetchesTheWatchedListOnce_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<bool>("wholeDb");
        QTest::newRow("bases") << false << false;
        QTest::newRow("groups") << true << false;
        QTest::newRow("bases, after a fill") << false << true;
        QTest::newRow("groups, after a fill") << true << true;
    }

    void aBumpOfItsKindFetchesTheWatchedListOnce()
    {
        QFETCH(bool, groups);
        QFETCH(bool, wholeDb);
        // Declared before the container that uses its repositories, so the server outlives it.
        hv::test::AdminServer server;
        ProviderContainer container(_clock, hv::test::fakeAdminRepositories(server));
        const QString get = groups ? u"GET location-groups"_s : u"GET locations"_s;
        // Reads whichever list the row watches; the two providers differ in type, so the choice is
        // made around the whole expression.
        const auto settled = [&] {
            return groups ? !container.read(hv::locationGroupNotifierProvider).isLoading()
                          : !container.read(hv::locationNotifierProvider).isLoading();
        };
        hv::ProviderSubscription page =
            groups ? container.listen(hv::locationGroupNotifierProvider, [](const auto &, const auto &) {})
                   : container.listen(hv::locationNotifierProvider, [](const auto &, const auto &) {});
        QTRY_VERIFY(settled());
        QCOMPARE(server.callsStartingWith(get).size(), 1);

        // The other kind on purpose: a row that watches the groups gets the bases' announcement
        // here, and the count must stay at 1.
        hv::announceChange(container, groups ? hv::locationsChangedProvider : hv::locationGroupsChangedProvider);
        QCoreApplication::processEvents();
        QCOMPARE(server.callsStartingWith(get).size(), 1);

        // A filled database counts as a change of both kinds, so wholeDb is asked first. For
        // groups = true and wholeDb = false this announces locationGroupsChangedProvider.
        hv::announceChange(container, wholeDb  ? hv::localDbChangedProvider
                                      : groups ? hv::locationGroupsChangedProvider
                                               : hv::locationsChangedProvider);
        QTRY_COMPARE(server.callsStartingWith(get).size(), 2);
        QTRY_VERIFY(settled());
        // One more turn after the list has settled, so that a surplus third fetch would be
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(server.callsStartingWith(get).size(), 2);
    }

    // Against the development server: a reply without the list is an empty list; a body of the wrong shape
    // is an error; the group list comes with its groups.
    void serverRepliesReadAsTheListOrAnError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no list") << QByteArray("{}") << u"data "_s;
        QTest::newRow("list of the wrong type") << QByteArray(R"({"locations": "none"})") << u"error"_s;
        QTest::newRow("base without a name") << QByteArray(R"({"locations": [{"locationId": 1}]})") << u"error"_s;
        // The empty body stands for no fault at all: the server then answers with its own list.
        QTest::newRow("served as is") << QByteArray() << u"data 八王子市消防署"_s;
    }

    void serverRepliesReadAsTheListOrAnError()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        hv::dev::DevServer server;
        // Port 0 leaves the choice of a free port to the system, which is why the origins are read
        // back from the running server on the next line.
        QVERIFY(server.start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 1}));
        hv::test::AppFixture::useServers(server.gatewayOrigin().toString(), server.authServerOrigin().toString());
        if (!body.isEmpty()) {
            hv::dev::FaultRule rule;
            // Matches the base list and not the location-groups path, so the group list is served
            // normally in every row.
            rule.pathPrefix = "/heli/api/v1/locations";
            // With a 200 status an error can only come from reading the body, not from the status.
            rule.status = 200;
            rule.body = body;
            server.faults().add(rule);
        }
        ProviderContainer container(_clock);
        const hv::dev::DemoAccount account = hv::dev::DevServer::demoAccount();
        // The login comes before either list is watched, so their first requests already run
        // within the session.
        hv::test::awaitTask(container.notifier(hv::sessionStateProvider)
                                .login({.accessToken = QString::fromLatin1(server.issueToken()),
                                        .companyId = account.companyId,
                                        .userId = account.userId}));
        hv::ProviderSubscription page =
            container.listen(hv::locationNotifierProvider, [](const State &, const State &) {});
        hv::ProviderSubscription groups =
            container.listen(hv::locationGroupNotifierProvider, [](const auto &, const auto &) {});
        QTRY_VERIFY(!container.read(hv::locationNotifierProvider).isLoading());
        QString shown = describe(container.read(hv::locationNotifierProvider));
        // The server's own list may hold more bases, so only the part before the first comma is
        // compared: "data A,B" becomes "data A".
        if (expected.startsWith(u"data 八王子市消防署"_s)) {
            shown = shown.section(u',', 0, 0);
        }
        QCOMPARE(shown, expected);
        QTRY_VERIFY(!container.read(hv::locationGroupNotifierProvider).isLoading());
        const auto groupList = container.read(hv::locationGroupNotifierProvider);
        // Guards the two checks below, which dereference the value.
        QVERIFY(groupList.hasValue() && !groupList.hasError());
        QCOMPARE(groupList.value()->size(), 4);
        // A group without a list of bases counts as 0 and fails the comparison instead of reading
        // an absent value.
        QCOMPARE(groupList.value()->first()->locations.value_or(hv::ConstList<std::shared_ptr<Location>>()).size(), 2);
    }
};

QTEST_MAIN(TestServerLists)
#include "tst_server_lists.moc"
