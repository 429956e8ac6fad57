// The account list: the join of users, links and attributes, and the fetch that asks for the three in turn.
#include <memory>

#include <QTest>

#include "common/constant/preference_key.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/account_fakes.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/account/account_notifier.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountLink;
using hv::User;
using hv::test::awaitTask;

namespace {

std::shared_ptr<User> user(const QString &id, const QString &role = u"heli_general"_s)
{
    return std::make_shared<User>(User{.userId = id, .companyId = u"demo"_s, .role = role, .updatedAt = u"t"_s});
}

AccountAttribute attribute(qint64 id, const QString &name)
{
    return AccountAttribute{.accountAttributeId = id, .accountAttributeName = name};
}

// "userId:attributeId" per user, "-" without attribute.
QStringList shown(const QList<std::shared_ptr<User>> &users)
{
    QStringList lines;
    for (const auto &u : users) {
        lines << u->userId + u':' +
                     (u->accountAttribute ? QString::number(u->accountAttribute->accountAttributeId) : u"-"_s);
    }
    return lines;
}

} // namespace

class TestAccountNotifier final : public QObject
{
    Q_OBJECT

private:
    hv::test::FakeClock _clock;
    std::optional<hv::test::AppFixture> _app;
    hv::test::AccountServer _server;
    std::unique_ptr<hv::ProviderContainer> _container;

    // The list's state once no fetch runs; the caller keeps the auto-disposed list alive.
    hv::AsyncValue<QList<std::shared_ptr<User>>> settled()
    {
        const auto idle = [this] { return !_container->read(hv::accountNotifierProvider).isLoading(); };
        if (!QTest::qWaitFor(idle, 10000)) {
            qFatal("the account list kept loading");
        }
        return _container->read(hv::accountNotifierProvider);
    }

private slots:
    void init()
    {
        _app.emplace();
        _server = {};
        _container = std::make_unique<hv::ProviderContainer>(_clock, hv::test::accountRepositoryFakes(_server));
    }
    void cleanup()
    {
        _container.reset();
        _app.reset();
    }

    // Links are found by user ID and attributes by the link's ID; only a link without an ID falls back to
    // the first attribute of its name. Users keep the server's order, and their own fields.
    void join_data()
    {
        QTest::addColumn<QList<AccountLink>>("links");
        QTest::addColumn<QStringList>("expected");
        const QList<AccountLink> none;
        QTest::newRow("no link") << none << QStringList{u"b:-"_s, u"a:-"_s};
        QTest::newRow("unknown attribute id")
            << QList<AccountLink>{{.userId = u"a"_s, .accountAttributeName = u"東"_s, .accountAttributeId = 99}}
            << QStringList{u"b:-"_s, u"a:-"_s};
        QTest::newRow("second of two with one name")
            << QList<AccountLink>{{.userId = u"a"_s, .accountAttributeName = u"東"_s, .accountAttributeId = 2}}
            << QStringList{u"b:-"_s, u"a:2"_s};
        QTest::newRow("link without id takes the first of its name")
            << QList<AccountLink>{{.userId = u"b"_s, .accountAttributeName = u"東"_s}}
            << QStringList{u"b:1"_s, u"a:-"_s};
        QTest::newRow("first link of the user") << QList<AccountLink>{{.userId = u"a"_s, .accountAttributeId = 3},
                                                                      {.userId = u"a"_s, .accountAttributeId = 1}}
                                                << QStringList{u"b:-"_s, u"a:3"_s};
    }
    void join()
    {
        QFETCH(QList<AccountLink>, links);
        QFETCH(QStringList, expected);
        const QList<std::shared_ptr<User>> users{user(u"b"_s, u"heli_cs"_s), user(u"a"_s)};
        const QList<AccountAttribute> attributes{attribute(1, u"東"_s), attribute(2, u"東"_s), attribute(3, u"西"_s)};
        const auto joined = hv::joinAccountAttributes(users, links, attributes);
        QCOMPARE(shown(joined), expected);
        QVERIFY(joined.at(0) != users.at(0)); // new values, the server's records untouched
        QCOMPARE(joined.at(0)->role, u"heli_cs"_s);
        QCOMPARE(joined.at(0)->updatedAt, std::optional(u"t"_s));
        QVERIFY(!users.at(0)->accountAttribute);
    }

    // The three requests in turn, for the signed-in company ("" without one); any failure is the list's
    // error, never a partial list.
    void fetch_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("failed");
        const QStringList all{u"GET users"_s, u"GET links"_s, u"GET attributes"_s};
        QTest::newRow("all answer") << QString() << all << false;
        QTest::newRow("users fail") << u"users"_s << QStringList{u"GET users"_s} << true;
        QTest::newRow("links fail") << u"links"_s << QStringList{u"GET users"_s, u"GET links"_s} << true;
        QTest::newRow("attributes fail") << u"attributes"_s << all << true;
    }
    void fetch()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        QFETCH(bool, failed);
        _server.users = {user(u"a"_s)};
        _server.links = {{.userId = u"a"_s, .accountAttributeId = 1}};
        _server.attributes = {attribute(1, u"東"_s)};
        _server.failing = {failing};
        const auto keep = _container->listen(hv::accountNotifierProvider, [](const auto &, const auto &) {});
        const auto state = settled();
        QCOMPARE(_server.calls, calls);
        QCOMPARE(state.hasError(), failed);
        QCOMPARE(state.hasValue(), !failed);
        if (!failed) {
            QCOMPARE(shown(*state.value()), QStringList{u"a:1"_s});
        }
        QCOMPARE(_server.companyIds, QStringList{QString()});
    }

    void theCompanyIsTheSignedInOne()
    {
        awaitTask(hv::SharedPreference::setString(hv::PreferenceKey::kCompanyId, u"c+1"_s));
        const auto keep = _container->listen(hv::accountNotifierProvider, [](const auto &, const auto &) {});
        settled();
        QCOMPARE(_server.companyIds, QStringList{u"c+1"_s});
    }

    // A reload started while the first fetch stalls shows its own rows; the stalled reply, arriving last,
    // changes nothing.
    void theNewestFetchWins()
    {
        auto users = std::make_shared<hv::test::Gate>();
        _server.gates[u"users"_s] = users;
        _server.users = {user(u"old"_s)};
        const auto keep = _container->listen(hv::accountNotifierProvider, [](const auto &, const auto &) {});
        _server.gates.clear();
        _server.users = {user(u"new"_s)};
        awaitTask(_container->notifier(hv::accountNotifierProvider).fetchUsers());
        QCOMPARE(shown(*settled().value()), QStringList{u"new:-"_s});

        // The stalled fetch goes on to its last request, which the test then lets answer at once.
        auto attributes = std::make_shared<hv::test::Gate>();
        _server.gates[u"attributes"_s] = attributes;
        users->open();
        QTRY_COMPARE(_server.calls.count(u"GET attributes"_s), 2);
        attributes->open();
        const auto state = _container->read(hv::accountNotifierProvider);
        QVERIFY(!state.isLoading());
        QCOMPARE(shown(*state.value()), QStringList{u"new:-"_s});
    }
};

QTEST_GUILESS_MAIN(TestAccountNotifier)
#include "tst_account_notifier.moc"
