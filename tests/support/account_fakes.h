/*
 * Stands in for the account, link and attribute repositories in tests, with one AccountServer as
 * the server behind them. A test fills its lists, failing steps and gates, and puts the fakes in
 * place with accountRepositoryFakes. A working request notes itself in calls, waits in turn, and
 * only then checks whether its step fails and answers. Because the fakes share the server, calls
 * shows the order of requests across the repositories. Writes are recorded but do not change the
 * lists, so a test that expects changed data from a later fetch must edit them itself.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "support/fake_turn.h"
#include "support/gate.h"

// Fakes of the three account repositories over one shared server state. Each call is written to `calls` as
// "METHOD what" and answers on a later turn of the event loop (or when its gate opens), as real I/O does.
// The password is never written to `calls`.
namespace hv::test {

// The fakes keep a reference to this object and use it again after each wait, so it must outlive
// them and their requests.
struct AccountServer {
    fake_detail::ServerLife life;
    QList<std::shared_ptr<User>> users;
    QList<AccountLink> links;
    QList<AccountAttribute> attributes;
    // Steps that fail with a 500: "users", "links", "attributes", "addUser", "modifyUser", "deleteUser",
    // "putLink", "deleteLink"; "userExists" refuses the registration as UserAlreadyExists.
    QSet<QString> failing;
    // The reply of PATCH and DELETE of a user.
    bool success = true;
    // Answers of a step wait for its gate while one is set.
    std::map<QString, std::shared_ptr<Gate>> gates;
    // The user IDs of fetchUsers, in call order.
    QStringList companyIds;
    QStringList calls;
    // What addUser and modifyUser were given, password included, for the checks that it went as typed.
    QList<AddAccountEntity> added;
    QList<EditingAccountEntity> modified;

    // The step is taken by value because a coroutine keeps its parameters in its frame; a
    // reference to the caller's text could be dead after the wait.
    QCoro::Task<> turn(QString step)
    {
        const auto gate = gates.find(step);
        if (gate != gates.end()) {
            // This copy keeps the gate alive through the wait even if the test removes or replaces
            // the map entry meanwhile.
            const std::shared_ptr<Gate> held = gate->second;
            co_await *held;
        } else {
            co_await fake_detail::laterTurn(life);
        }
    }
    // Requests ask this after their turn, so a test can still change the outcome of a request that
    // is waiting at its gate.
    [[nodiscard]] bool fails(const QString &step) const { return failing.contains(step); }
    // A 409 whose error body carries the code.
    static Failure refusal(const QString &code)
    {
        // The body has the form {"errors":[{"code":"UserAlreadyExists"}]}, with the code inside a
        // list of errors.
        const QJsonObject body{{QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("code"), code}}}}};
        return Failure{std::make_shared<const TransportError>(TransportErrorKind::badResponse,
                                                              TransportReply{.statusCode = 409, .body = body})};
    }
    // Unlike a refusal it carries no body, so there is no error code for the caller to find.
    static Failure failure()
    {
        return Failure{
            std::make_shared<const TransportError>(TransportErrorKind::badResponse, TransportReply{.statusCode = 500})};
    }
};

// Answers the user requests. Fetching takes its list before the wait, while failures and the
// success flag are read after it.
class FakeAccounts final : public AccountRepository
{
public:
    explicit FakeAccounts(AccountServer &s) : _s(s) {}

    QCoro::Task<Result<QList<std::shared_ptr<User>>>> fetchUsers(QString companyId) override
    {
        _s.calls << QStringLiteral("GET users");
        // The company ID is kept apart because the entry in calls does not show it.
        _s.companyIds << companyId;
        const QList<std::shared_ptr<User>> users = _s.users; // as the request found them
        co_await _s.turn(QStringLiteral("users"));
        if (_s.fails(QStringLiteral("users"))) {
            co_return AccountServer::failure();
        }
        co_return Success<QList<std::shared_ptr<User>>>{users};
    }
    QCoro::Task<Result<QList<std::shared_ptr<EmergencyUser>>>> fetchEmergencyUsers() override
    {
        // Fails at once, without a turn and without an entry in calls, so a test cannot count or
        // delay this request.
        co_return AccountServer::failure();
    }
    QCoro::Task<Result<std::shared_ptr<User>>> addUser(AddAccountEntity entity) override
    {
        // Both values are filled in by one arg call, so a user ID that itself contains %2 is not
        // replaced a second time.
        _s.calls << QStringLiteral("POST user %1 %2").arg(entity.userId, entity.role);
        _s.added << entity;
        co_await _s.turn(QStringLiteral("addUser"));
        // The general failure is checked first, so with both steps set the caller gets the 500 and
        // not the 409.
        if (_s.fails(QStringLiteral("addUser"))) {
            co_return AccountServer::failure();
        }
        if (_s.fails(QStringLiteral("userExists"))) {
            co_return AccountServer::refusal(QStringLiteral("UserAlreadyExists"));
        }
        // The server answers with its own spelling of the ID.
        co_return Success<std::shared_ptr<User>>{std::make_shared<User>(
            User{.userId = entity.userId + QStringLiteral("#"), .companyId = entity.companyId, .role = entity.role})};
    }
    QCoro::Task<Result<ApiProcessResult>> modifyUser(EditingAccountEntity entity) override
    {
        _s.calls << QStringLiteral("PATCH user %1 %2").arg(entity.userId, entity.role);
        _s.modified << entity;
        co_await _s.turn(QStringLiteral("modifyUser"));
        if (_s.fails(QStringLiteral("modifyUser"))) {
            co_return AccountServer::failure();
        }
        // With success set to false this is still a Success result, whose content says that the
        // server did not do it. Callers have to check both levels.
        co_return Success<ApiProcessResult>{{.success = _s.success}};
    }
    QCoro::Task<Result<ApiProcessResult>> deleteUser(std::shared_ptr<const User> user) override
    {
        // The user is read before the first wait and without a null check, so the pointer must not
        // be null.
        _s.calls << QStringLiteral("DELETE user %1").arg(user->userId);
        co_await _s.turn(QStringLiteral("deleteUser"));
        if (_s.fails(QStringLiteral("deleteUser"))) {
            co_return AccountServer::failure();
        }
        co_return Success<ApiProcessResult>{{.success = _s.success}};
    }

private:
    AccountServer &_s;
};

// Answers the account link requests; the fetch of a single link is not supported and fails.
class FakeLinks final : public AccountLinkRepository
{
public:
    explicit FakeLinks(AccountServer &s) : _s(s) {}

    QCoro::Task<Result<QList<AccountLink>>> fetchAccountLinks() override
    {
        _s.calls << QStringLiteral("GET links");
        // Taken before the wait, so an edit of the server's links while the request is held does
        // not show up in its answer.
        const QList<AccountLink> links = _s.links;
        co_await _s.turn(QStringLiteral("links"));
        if (_s.fails(QStringLiteral("links"))) {
            co_return AccountServer::failure();
        }
        co_return Success<QList<AccountLink>>{links};
    }
    QCoro::Task<Result<std::optional<AccountLink>>> fetchAccountLink(QString) override
    {
        co_return AccountServer::failure();
    }
    QCoro::Task<Result<void>> addAccountLink(AddAccountLinkEntity entity) override
    {
        // An absent attribute ID is written out as null, so linking u1 to 7 gives "PUT link u1 7"
        // and linking it to nothing gives "PUT link u1 null".
        _s.calls << QStringLiteral("PUT link %1 %2")
                        .arg(entity.userId, entity.accountAttributeId ? QString::number(*entity.accountAttributeId)
                                                                      : QStringLiteral("null"));
        co_await _s.turn(QStringLiteral("putLink"));
        if (_s.fails(QStringLiteral("putLink"))) {
            co_return AccountServer::failure();
        }
        co_return Success<void>{};
    }
    QCoro::Task<Result<void>> deleteAccountLink(QString userId) override
    {
        // The ID is not looked up in links, so deleting a link that does not exist succeeds as
        // well.
        _s.calls << QStringLiteral("DELETE link %1").arg(userId);
        co_await _s.turn(QStringLiteral("deleteLink"));
        if (_s.fails(QStringLiteral("deleteLink"))) {
            co_return AccountServer::failure();
        }
        co_return Success<void>{};
    }

private:
    AccountServer &_s;
};

// Only the fetch of the whole list works here. The other requests fail at once and leave no entry
// in calls.
class FakeAttributes final : public AccountAttributeRepository
{
public:
    explicit FakeAttributes(AccountServer &s) : _s(s) {}

    QCoro::Task<Result<QList<AccountAttribute>>> fetchAccountAttributes() override
    {
        _s.calls << QStringLiteral("GET attributes");
        // The answer is fixed at the time of the request, as with users and links.
        const QList<AccountAttribute> attributes = _s.attributes;
        co_await _s.turn(QStringLiteral("attributes"));
        if (_s.fails(QStringLiteral("attributes"))) {
            co_return AccountServer::failure();
        }
        co_return Success<QList<AccountAttribute>>{attributes};
    }
    QCoro::Task<Result<std::optional<AccountAttribute>>> fetchAccountAttribute(qint64, std::optional<QString>) override
    {
        co_return AccountServer::failure();
    }
    QCoro::Task<Result<AccountAttribute>> addAccountAttribute(AddAccountAttributeEntity) override
    {
        co_return AccountServer::failure();
    }
    QCoro::Task<Result<AccountAttribute>> modifyAccountAttribute(EditingAccountAttributeEntity) override
    {
        co_return AccountServer::failure();
    }
    QCoro::Task<Result<void>> deleteAccountAttribute(qint64) override { co_return AccountServer::failure(); }

private:
    AccountServer &_s;
};

// The overrides that put the fakes behind the repository providers.
inline std::vector<ProviderOverride> accountRepositoryFakes(AccountServer &s)
{
    // Each override shares ownership of its fake, but the fakes only refer to the server, so the
    // server must outlive the container that uses them. The conversions to the interface type hide
    // the concrete fakes from the providers.
    return {accountRepositoryProvider.overrideWithValue(
                std::shared_ptr<AccountRepository>(std::make_shared<FakeAccounts>(s))),
            accountLinkRepositoryProvider.overrideWithValue(
                std::shared_ptr<AccountLinkRepository>(std::make_shared<FakeLinks>(s))),
            accountAttributeRepositoryProvider.overrideWithValue(
                std::shared_ptr<AccountAttributeRepository>(std::make_shared<FakeAttributes>(s)))};
}

} // namespace hv::test
