/*
 * Tests how the login user is filled in after sign-in and what happens when the session ends while
 * that is under way. Four fake repositories share one Server record: they log requests in it and
 * answer from its fields, so a test sets the replies first, signs in, runs fetchUserDetail() and
 * then compares the log, the user and the stored preferences. The requests run as a chain: link,
 * attribute, base location, cs group, display group. Gates on the link and location replies let a
 * test stop the chain at either point and sign out or switch user before letting it go on.
 */
#include <memory>

#include <QTest>

#include "common/constant/preference_key.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "state/detach.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountLink;
using hv::Auth;
using hv::Failure;
using hv::Location;
using hv::LocationGroup;
using hv::ProviderContainer;
using hv::Result;
using hv::Success;
using hv::test::awaitTask;
using hv::test::Gate;

namespace {

// Every reply the details chain can get, each behind a gate the test may hold shut. Records the calls.
struct Server {
    // One line of text for each request with its arguments, such as "attribute 7 u1". Comparing
    // the whole list checks the order, the ids and that nothing more was asked.
    QStringList calls;
    // Returned whatever user is asked for. The id 7 is what the chain passes on, which gives the
    // logged request "attribute 7 u1".
    std::optional<AccountLink> link = AccountLink{.userId = u"u1"_s, .accountAttributeId = 7};
    bool linkFails = false;
    std::optional<AccountAttribute> attribute;
    bool locationFails = false;
    // May stay null: the fakes then answer with a success that holds a null pointer, which is not
    // the same as a failure.
    std::shared_ptr<Location> location;
    std::shared_ptr<LocationGroup> csGroup;
    std::shared_ptr<LocationGroup> displayGroup;
    Gate linkGate;
    Gate locationGate;

    // A new Gate is shut. Opening both here lets tests that are not about timing run straight
    // through; a test that wants to hold a reply assigns a new Gate before it starts the chain.
    Server() { linkGate.open(), locationGate.open(); }
};

// Has no type parameter because a Failure converts to the Result of whichever method returns it.
Failure failure()
{
    return Failure{std::make_shared<const hv::TransportError>(hv::TransportErrorKind::connectionError)};
}

// Holds the Server by reference, as the other three fakes do, so the Server must outlive the
// container that owns them.
class FakeLinks final : public hv::AccountLinkRepository
{
public:
    explicit FakeLinks(Server &s) : _s(s) {}
    QCoro::Task<Result<QList<AccountLink>>> fetchAccountLinks() override { co_return Success<QList<AccountLink>>{}; }
    QCoro::Task<Result<std::optional<AccountLink>>> fetchAccountLink(QString userId) override
    {
        // Logged before the wait, so a request that is being held already shows in the calls.
        _s.calls << u"link "_s + userId;
        co_await _s.linkGate;
        // The reply is chosen after the gate opens, so it reflects the Server's fields at that
        // moment, not at the time of the request.
        if (_s.linkFails) {
            co_return failure();
        }
        co_return Success<std::optional<AccountLink>>{_s.link};
    }
    QCoro::Task<Result<void>> addAccountLink(hv::AddAccountLinkEntity) override { co_return Success<void>{}; }
    QCoro::Task<Result<void>> deleteAccountLink(QString) override { co_return Success<void>{}; }

private:
    Server &_s;
};

// Not gated: the attribute is answered as soon as it is asked for, so a run can be held before
// this step, at the link, or after it, at the base.
class FakeAttributes final : public hv::AccountAttributeRepository
{
public:
    explicit FakeAttributes(Server &s) : _s(s) {}
    QCoro::Task<Result<QList<AccountAttribute>>> fetchAccountAttributes() override
    {
        co_return Success<QList<AccountAttribute>>{};
    }
    QCoro::Task<Result<std::optional<AccountAttribute>>> fetchAccountAttribute(qint64 id,
                                                                               std::optional<QString> userId) override
    {
        // A missing user id is logged as empty text, which leaves a trailing space, as in
        // "attribute 7 ".
        _s.calls << u"attribute %1 %2"_s.arg(id).arg(userId.value_or(QString()));
        co_return Success<std::optional<AccountAttribute>>{_s.attribute};
    }
    QCoro::Task<Result<AccountAttribute>> addAccountAttribute(hv::AddAccountAttributeEntity) override
    {
        co_return failure();
    }
    QCoro::Task<Result<AccountAttribute>> modifyAccountAttribute(hv::EditingAccountAttributeEntity) override
    {
        co_return failure();
    }
    QCoro::Task<Result<void>> deleteAccountAttribute(qint64) override { co_return Success<void>{}; }

private:
    Server &_s;
};

// Only fetchLocation() takes part in the chain; the other methods are there to satisfy the
// interface and answer with a failure.
class FakeLocations final : public hv::LocationRepository
{
public:
    explicit FakeLocations(Server &s) : _s(s) {}
    QCoro::Task<Result<QList<std::shared_ptr<Location>>>> fetchLocations() override { co_return failure(); }
    QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64 id) override
    {
        _s.calls << u"location %1"_s.arg(id);
        // Holding here stops the chain after the attribute has been received but before the base
        // and the groups.
        co_await _s.locationGate;
        if (_s.locationFails) {
            co_return failure();
        }
        co_return Success<std::shared_ptr<Location>>{_s.location};
    }
    QCoro::Task<Result<hv::ApiLocation>> fetchLocationsDiff(std::optional<QString>,
                                                            std::optional<hv::CancellationToken>) override
    {
        co_return failure();
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(hv::AddLocationEntity) override { co_return failure(); }
    QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(hv::ModifyLocationEntity) override
    {
        co_return failure();
    }
    QCoro::Task<Result<void>> deleteLocation(qint64) override { co_return failure(); }

private:
    Server &_s;
};

class FakeGroups final : public hv::LocationGroupRepository
{
public:
    explicit FakeGroups(Server &s) : _s(s) {}
    QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> fetchLocationGroups() override { co_return failure(); }
    QCoro::Task<Result<std::shared_ptr<LocationGroup>>> fetchLocationGroup(qint64 id) override
    {
        _s.calls << u"group %1"_s.arg(id);
        // Only 21 is told apart; any other id gets the display group. A test that gives the cs
        // group another id would therefore receive the wrong one.
        co_return Success<std::shared_ptr<LocationGroup>>{id == 21 ? _s.csGroup : _s.displayGroup};
    }
    QCoro::Task<Result<hv::ApiLocationGroup>> fetchLocationGroupsDiff(std::optional<QString>,
                                                                      std::optional<hv::CancellationToken>) override
    {
        co_return failure();
    }
    QCoro::Task<Result<hv::EditingLocationGroupEntity>> addLocationGroup(hv::AddLocationGroupEntity) override
    {
        co_return failure();
    }
    QCoro::Task<Result<hv::EditingLocationGroupEntity>> modifyLocationGroup(hv::EditingLocationGroupEntity) override
    {
        co_return failure();
    }
    QCoro::Task<Result<void>> deleteLocationGroup(qint64) override { co_return failure(); }

private:
    Server &_s;
};

// Makes a new object at each call. Shared pointers compare by address, so two locations with id 11
// are unequal, and that is how a test tells a fetched base from the copy inside the attribute.
std::shared_ptr<Location> location(qint64 id)
{
    auto value = std::make_shared<Location>();
    value->locationId = id;
    return value;
}

std::shared_ptr<LocationGroup> group(qint64 id)
{
    auto value = std::make_shared<LocationGroup>();
    value->locationGroupId = id;
    return value;
}

// An attribute naming base 11, cs group 21 and display group 22, each as a stale copy.
AccountAttribute fullAttribute()
{
    // Designated initialisers have to follow the order of the struct's members, so group 22 stands
    // before 21 here although the chain asks for 21 first.
    return {.accountAttributeId = 7,
            .accountAttributeName = u"fresh"_s,
            .location = location(11),
            .rendezvousPointDisplayGroup = group(22),
            .csManagementGroup = group(21)};
}

// Derives the token from the user id, "token-u1" for u1, so two sessions differ in both. The
// default role is one for which the chain does ask the server.
Auth session(const QString &userId, const QString &role = u"heli_general"_s)
{
    return {.accessToken = u"token-"_s + userId, .companyId = u"C001"_s, .userId = userId, .role = role};
}

} // namespace

// Each test, and each data row, gets its own Server and container from init(), so logged calls and
// gates do not carry over.
class TestLoginUser final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    std::unique_ptr<Server> _server;
    std::unique_ptr<ProviderContainer> _container;

    // Returns shared ownership, so a test can keep the user of an ended session and still look at
    // it afterwards.
    std::shared_ptr<hv::User> user() { return _container->read(hv::loginUserProvider); }
    hv::LoginUserNotifier &notifier() { return *_container->read(hv::loginUserNotifierProvider); }
    // Waits until the login has finished, so user() can be read on the next line.
    void signIn(const Auth &auth) { awaitTask(_container->notifier(hv::sessionStateProvider).login(auth)); }

private slots:
    void init()
    {
        _app.emplace();
        _server = std::make_unique<Server>();
        Server &s = *_server;
        // Each fake is passed as a pointer to its interface, the type the provider holds. What
        // runs above the repositories is the real notifier and session state.
        _container = std::make_unique<ProviderContainer>(
            _clock,
            std::vector{hv::accountLinkRepositoryProvider.overrideWithValue(
                            std::shared_ptr<hv::AccountLinkRepository>(std::make_shared<FakeLinks>(s))),
                        hv::accountAttributeRepositoryProvider.overrideWithValue(
                            std::shared_ptr<hv::AccountAttributeRepository>(std::make_shared<FakeAttributes>(s))),
                        hv::locationRepositoryProvider.overrideWithValue(
                            std::shared_ptr<hv::LocationRepository>(std::make_shared<FakeLocations>(s))),
                        hv::locationGroupRepositoryProvider.overrideWithValue(
                            std::shared_ptr<hv::LocationGroupRepository>(std::make_shared<FakeGroups>(s)))});
    }

    void cleanup()
    {
        // The container goes before the Server because the fakes it holds refer to the Server.
        _container.reset();
        _server.reset();
        _app.reset();
    }

    void userFollowsTheSession()
    {
        // Before any sign-in there is already a user object, with an empty id rather than a null
        // pointer.
        QVERIFY(user()->userId.isEmpty());
        QVERIFY(!user()->accountAttribute);
        signIn(session(u"u1"_s));
        QCOMPARE(user()->userId, u"u1"_s);
        QCOMPARE(user()->companyId, u"C001"_s);
        QCOMPARE(user()->role, u"heli_general"_s);
        // The notifier's own logout is enough to empty the user; the session state's logout is not
        // called here.
        notifier().logout();
        QVERIFY(user()->userId.isEmpty());
    }

    void chainAsksInOrderAndCompletesTheUserInPlace()
    {
        _server->attribute = fullAttribute();
        _server->location = location(11);
        _server->csGroup = group(21);
        _server->displayGroup = group(22);
        signIn(session(u"u1"_s));
        // Taken before the chain runs. The later comparison is by address, so it proves that the
        // same object was completed and that holders of the pointer see the details.
        const std::shared_ptr<hv::User> signedIn = user();
        awaitTask(notifier().fetchUserDetail());
        QCOMPARE(_server->calls,
                 (QStringList{u"link u1"_s, u"attribute 7 u1"_s, u"location 11"_s, u"group 21"_s, u"group 22"_s}));
        QCOMPARE(user(), signedIn);
        // The attribute came with its own objects for base 11 and groups 21 and 22; these three
        // checks show that they were replaced by the ones fetched separately.
        QCOMPARE(user()->accountAttribute->location, _server->location);
        QCOMPARE(user()->accountAttribute->csManagementGroup, _server->csGroup);
        QCOMPARE(user()->accountAttribute->rendezvousPointDisplayGroup, _server->displayGroup);
        // Stored as it was after the base, before the groups.
        QVERIFY(hv::SharedPreference::getAccountAttribute());
        QCOMPARE(hv::SharedPreference::getLocation()->locationId, 11);
    }

    void edgeCases_data()
    {
        // The variant picks the change edgeCases() makes to the Server: 1 removes the link, 2
        // removes the attribute id from the link, 4 adds a base whose fetch fails. 0 and 3 change
        // nothing and differ only in the role.
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("hasAttribute");
        // The Server would answer as usual here, so the empty list of calls shows that the role
        // alone stops the chain.
        QTest::newRow("emergency session asks nothing") << u"heli_emergency"_s << 0 << QStringList() << false << false;
        QTest::newRow("no link keeps no attribute")
            << u"heli_general"_s << 1 << QStringList{u"link u1"_s} << false << false;
        QTest::newRow("link without attribute id")
            << u"heli_general"_s << 2 << QStringList{u"link u1"_s} << false << false;
        QTest::newRow("attribute without base is set, not stored")
            << u"heli_general"_s << 3 << QStringList{u"link u1"_s, u"attribute 7 u1"_s} << false << true;
        // The attribute stays on the user although its base could not be fetched, but it is not
        // stored. It names no groups in this variant, so the calls end at the base.
        QTest::newRow("failed base fetch stores nothing")
            << u"heli_general"_s << 4 << QStringList{u"link u1"_s, u"attribute 7 u1"_s, u"location 11"_s} << false
            << true;
    }

    void edgeCases()
    {
        QFETCH(QString, role);
        QFETCH(int, variant);
        QFETCH(QStringList, calls);
        QFETCH(bool, stored);
        QFETCH(bool, hasAttribute);
        // Has neither a base nor groups, which is already the case that variant 3 needs.
        _server->attribute = AccountAttribute{.accountAttributeId = 7, .accountAttributeName = u"a"_s};
        if (variant == 1) {
            _server->link.reset();
        } else if (variant == 2) {
            _server->link->accountAttributeId.reset();
        } else if (variant == 4) {
            _server->attribute->location = location(11);
            _server->locationFails = true;
        }
        signIn(session(u"u1"_s, role));
        awaitTask(notifier().fetchUserDetail());
        QCOMPARE(_server->calls, calls);
        // Relies on the preferences being empty when the row starts, since the rows expect that
        // nothing is stored.
        QCOMPARE(hv::SharedPreference::getAccountAttribute().has_value(), stored);
        QCOMPARE(user()->accountAttribute.has_value(), hasAttribute);
    }

    void aGroupFetchedAsNothingClearsThatGroup()
    {
        _server->attribute = fullAttribute();
        _server->location = location(11);
        // A success with a null group, while the attribute itself still carries its stale copy of
        // group 21. The stale copy must be dropped, not kept as a fallback.
        _server->csGroup = nullptr;
        _server->displayGroup = group(22);
        signIn(session(u"u1"_s));
        awaitTask(notifier().fetchUserDetail());
        QVERIFY(!user()->accountAttribute->csManagementGroup);
        // The empty answer for the cs group does not stop the chain: the display group is still
        // fetched and set.
        QCOMPARE(user()->accountAttribute->rendezvousPointDisplayGroup, _server->displayGroup);
    }

    // A run for one session never puts that user's details on the next session's user, nor stores them.
    void aRunForAnEndedSessionChangesNothing_data()
    {
        // Two choices give four rows: whether somebody else signs in after the sign-out, and
        // whether the link or the base reply is the one held.
        QTest::addColumn<bool>("signInAnother");
        QTest::addColumn<bool>("holdLink");
        QTest::newRow("sign-out during the link") << false << true;
        QTest::newRow("another user during the link") << true << true;
        QTest::newRow("sign-out during the base") << false << false;
        QTest::newRow("another user during the base") << true << false;
    }

    void aRunForAnEndedSessionChangesNothing()
    {
        QFETCH(bool, signInAnother);
        QFETCH(bool, holdLink);
        _server->attribute = fullAttribute();
        _server->location = location(11);
        _server->csGroup = group(21);
        _server->displayGroup = group(22);
        Gate &held = holdLink ? _server->linkGate : _server->locationGate;
        // Assigns a shut gate in place, so the reference stays valid. It has to happen before the
        // chain starts, or the run would pass through the open gate.
        held = Gate();
        signIn(session(u"u1"_s));
        bool done = false;
        auto run = [](hv::LoginUserNotifier &n, bool &flag) -> QCoro::Task<> {
            co_await n.fetchUserDetail();
            flag = true;
        };
        // Starts the run without waiting for it. The run writes to a local flag, so the test must
        // not return normally before that flag is set.
        hv::detach(run(notifier(), done));
        // Ends the session completely, first in the session state and then in the notifier, while
        // the reply is still held.
        awaitTask(_container->notifier(hv::sessionStateProvider).logout());
        notifier().logout();
        if (signInAnother) {
            signIn(session(u"u2"_s));
        }
        // The user after the change, either empty or u2. The late reply must neither replace this
        // object nor write to it.
        const std::shared_ptr<hv::User> next = user();
        held.open();
        // Keeps the event loop going until the run has ended. Without this wait the checks below
        // could pass merely because the reply had not been handled yet.
        QTRY_VERIFY(done);
        QCOMPARE(user(), next);
        QVERIFY(!next->accountAttribute);
        QVERIFY(!hv::SharedPreference::getAccountAttribute());
        // Group 21 is the first request after the base, so its absence shows that the run stopped
        // and did not just discard its results.
        QVERIFY(!_server->calls.contains(u"group 21"_s));
    }

    // From the call of logout the session is ending: a reply that arrives while the logout removes the
    // stored session puts nothing on the user and stores nothing, so the next user cannot inherit it.
    void aDetailReplyDuringLogoutWritesNothing_data()
    {
        QTest::addColumn<bool>("holdLink");
        QTest::newRow("link reply") << true;
        QTest::newRow("base reply") << false;
    }

    void aDetailReplyDuringLogoutWritesNothing()
    {
        QFETCH(bool, holdLink);
        _server->attribute = fullAttribute();
        _server->location = location(11);
        _server->csGroup = group(21);
        _server->displayGroup = group(22);
        Gate &held = holdLink ? _server->linkGate : _server->locationGate;
        held = Gate();
        signIn(session(u"u1"_s));
        // Kept because the checks concern the user of the session that is ending, whatever user()
        // returns by then.
        const std::shared_ptr<hv::User> signedIn = user();
        bool detailEnded = false;
        // The closure is a temporary that is gone after this statement, while the coroutine may
        // still be waiting. The notifier and the flag are therefore parameters, kept in the
        // coroutine's frame, and not captures.
        hv::detach([](hv::LoginUserNotifier &n, bool &flag) -> QCoro::Task<> {
            co_await n.fetchUserDetail();
            flag = true;
        }(notifier(), detailEnded));
        // With the base held, the attribute may already be on the user by now, so the later check
        // compares with this value instead of expecting none.
        const bool attributeSetBefore = signedIn->accountAttribute.has_value();

        // The logout waits in its first step, the deletion of the token, while the reply arrives.
        _app->secure().hold(hv::test::MemorySecureStore::Operation::remove);
        bool logoutEnded = false;
        // Detached because this logout cannot finish until the release further down; waiting for
        // it here would block the test.
        hv::detach([](hv::SessionStateNotifier &n, bool &flag) -> QCoro::Task<> {
            co_await n.logout();
            flag = true;
        }(_container->notifier(hv::sessionStateProvider), logoutEnded));
        // The session still names u1 although its logout has begun, so comparing user ids would
        // not be enough to tell the late run that its session is ending.
        QCOMPARE(_container->read(hv::sessionStateProvider)->userId, u"u1"_s);
        // The reply now arrives in the middle of the logout, with the removal still on hold until
        // the run has ended and been checked.
        held.open();
        QTRY_VERIFY(detailEnded);
        QCOMPARE(signedIn->accountAttribute.has_value(), attributeSetBefore);
        QVERIFY(!hv::SharedPreference::getAccountAttribute());
        QVERIFY(!_server->calls.contains(u"group 21"_s));

        _app->secure().release(hv::test::MemorySecureStore::Operation::remove);
        // The logout writes to a local flag, so its end is awaited before the test goes on. The
        // store is then checked again, in case finishing the logout had let something be written.
        QTRY_VERIFY(logoutEnded);
        QVERIFY(!hv::SharedPreference::getAccountAttribute());
        // A second user signs in on the same container and must start without the first user's
        // attribute.
        signIn(session(u"u2"_s));
        QVERIFY(!user()->accountAttribute);
    }
};

// No widgets are involved, so a core application is enough; it supplies the event loop that the
// awaited tasks and QTRY_VERIFY run on.
QTEST_GUILESS_MAIN(TestLoginUser)
#include "tst_login_user.moc"
