// The account requests through the real clients against the development server in this process: what goes
// over the wire in which order, that the password arrives as typed (the new account signs in with it), that
// a user ID travels as one path segment and one query value, and that no log line carries the password.
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "common/util/log.h"
#include "dev_server.h"
#include "model/api/app_dio.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/auth_repository.h"
#include "platform/http/server_origins.h"
#include "state/app_directory_provider.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "ui/account/account_request_notifier.h"
#include "ui/account/add_account_notifier.h"
#include "ui/account/delete_account_notifier.h"
#include "ui/account/editing_account_notifier.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::test::awaitTask;

namespace {

// Holds every kind of character the form encoding must escape.
const QString kPassword = u"Ab1+%&=x"_s;

} // namespace

class TestAccountServerFlow final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<hv::dev::DevServer> _server;
    std::unique_ptr<hv::ProviderContainer> _container;
    QTemporaryDir _folder;
    hv::test::FakeClock _clock;
    qsizetype _seen = 0;

    // "METHOD path?query status" of the requests since the last call, the token's path left as it is.
    QStringList newRequests()
    {
        QStringList lines;
        const auto &requests = _server->requests();
        for (; _seen < requests.size(); ++_seen) {
            const hv::dev::LoggedRequest &r = requests.at(_seen);
            const QByteArray query = r.query.isEmpty() ? QByteArray() : QByteArray("?" + r.query);
            lines << QString::fromUtf8(r.method + ' ' + r.path + query + ' ' + QByteArray::number(r.status));
        }
        return lines;
    }

    bool signsIn(const QString &userId, const QString &password)
    {
        const auto auth = _container->read(hv::authRepositoryProvider);
        return awaitTask(auth->postAuth(u"demo"_s, userId, password)).isSuccess();
    }

    QStringList linkedUsers()
    {
        const auto links = _container->read(hv::accountLinkRepositoryProvider);
        const hv::Result<QList<hv::AccountLink>> reply = awaitTask(links->fetchAccountLinks());
        QStringList users;
        for (const hv::AccountLink &link : reply.value()) {
            users << link.userId;
        }
        return users;
    }

private slots:
    void init()
    {
        _server = std::make_unique<hv::dev::DevServer>();
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 1}));
        hv::ServerOrigins::use(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        const QString token = QString::fromLatin1(_server->issueToken());
        hv::SessionAccess session{[token] { return std::make_shared<const hv::Auth>(hv::Auth{.accessToken = token}); },
                                  []() -> QCoro::Task<void> { co_return; }};
        _container = std::make_unique<hv::ProviderContainer>(
            _clock, std::vector{hv::dioProvider.overrideWithValue(hv::AppDio::create(std::move(session))),
                                hv::appDirectoryProvider.overrideWithValue(_folder.path())});
        _seen = 0;
    }
    void cleanup()
    {
        _container.reset();
        _server.reset();
        hv::ServerOrigins::use({}, {});
    }

    void registerChangeAndDelete()
    {
        const hv::test::DebugPrintCapture capture;
        const auto keepAdd = _container->listen(hv::addAccountNotifierProvider, [](const auto &, const auto &) {});
        const auto keepEdit = _container->listen(hv::editingAccountNotifierProvider, [](const auto &, const auto &) {});
        auto &add = _container->notifier(hv::addAccountNotifierProvider);
        awaitTask(add.addAccount(
            {.companyId = u"demo"_s, .userId = u"ops+1@demo"_s, .password = kPassword, .role = u"heli_general"_s}, 1));
        QVERIFY(!add.state().hasError());
        QCOMPARE(newRequests(), (QStringList{u"POST /account/api/heli/company/v1/user 200"_s,
                                             u"PUT /heli/api/v1/account/account-attributes 200"_s}));
        QVERIFY(linkedUsers().contains(u"ops+1@demo"_s));
        QVERIFY(signsIn(u"ops+1@demo"_s, kPassword));
        QVERIFY(!signsIn(u"ops+1@demo"_s, u"Ab1+%&=y"_s));

        // To a role without a link: the link goes with a null ID, and the server drops it. The password
        // field was left empty, so the old one still signs in.
        auto &edit = _container->notifier(hv::editingAccountNotifierProvider);
        newRequests();
        awaitTask(edit.editAccount({.companyId = u"demo"_s, .userId = u"ops+1@demo"_s, .role = u"heli_emergency"_s},
                                   std::nullopt, hv::UserRole::general));
        QVERIFY(!edit.state().hasError());
        QCOMPARE(newRequests(), (QStringList{u"PATCH /account/api/heli/company/v1/user 200"_s,
                                             u"PUT /heli/api/v1/account/account-attributes 200"_s}));
        QVERIFY(!linkedUsers().contains(u"ops+1@demo"_s));
        QVERIFY(signsIn(u"ops+1@demo"_s, kPassword));

        // A refused change: no link request follows.
        _server->faults().add({.method = "PATCH",
                               .pathPrefix = "/account/api/heli/company/v1/user",
                               .status = 200,
                               .body = R"({"success": false})",
                               .times = 1});
        newRequests();
        awaitTask(edit.editAccount(
            {.companyId = u"demo"_s, .userId = u"ops+1@demo"_s, .password = kPassword, .role = u"heli_cs"_s}, 1,
            hv::UserRole::emergency));
        QVERIFY(edit.state().hasError());
        QCOMPARE(newRequests(), QStringList{u"PATCH /account/api/heli/company/v1/user 200"_s});

        for (const QString &line : capture.lines()) {
            QVERIFY2(!line.contains(kPassword) && !line.contains(u"Ab1%2B%25%26%3Dx"_s), qPrintable(line));
        }
    }

    // A user ID is one path segment ("/" escaped, "+" kept) and one query value ("+" escaped too).
    void aUserIdTravelsEncoded()
    {
        const auto keep = _container->listen(hv::addAccountNotifierProvider, [](const auto &, const auto &) {});
        auto &add = _container->notifier(hv::addAccountNotifierProvider);
        awaitTask(add.addAccount(
            {.companyId = u"demo"_s, .userId = u"a/b+c"_s, .password = kPassword, .role = u"heli_cs"_s}, 1));
        QVERIFY(!add.state().hasError());
        newRequests();
        const auto user = std::make_shared<const hv::User>(
            hv::User{.userId = u"a/b+c"_s,
                     .companyId = u"demo"_s,
                     .role = u"heli_cs"_s,
                     .accountAttribute = hv::AccountAttribute{.accountAttributeId = 1}});
        const auto keepRemove = _container->listen(hv::deleteAccountProvider, [](const auto &, const auto &) {});
        auto &remove = _container->notifier(hv::deleteAccountProvider);
        awaitTask(remove.deleteTapAction(user));
        QVERIFY(!remove.state().hasError());
        QVERIFY(remove.state().value()->success);
        QCOMPARE(newRequests(),
                 (QStringList{u"DELETE /heli/api/v1/account/account-attributes/a%2Fb+c 200"_s,
                              u"DELETE /account/api/heli/company/v1/user?companyId=demo&userId=a%2Fb%2Bc 200"_s}));
    }
};

QTEST_GUILESS_MAIN(TestAccountServerFlow)
#include "tst_account_server_flow.moc"
