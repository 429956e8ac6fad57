/*
 * Three thin repositories share one AdminServer by reference, so a test scripts answers and reads
 * calls in one place however the repositories are built. A supported call adds its line to calls,
 * takes the front answer of its queue and suspends in laterTurn. After that, settle or settleVoid
 * turns the answer into a value, a Failure or an exception. Saves and deletions never touch the
 * stored lists, so a test that wants a later fetch to show a change edits the lists itself.
 */
#pragma once

// A fake server behind the base, group and attribute repositories for the screen tests: lists from memory,
// every call recorded (saves with their bodies in key order), and scripted answers per kind of call. Each
// call answers on a later turn of the event loop, as the network would.

#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "common/util/record.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "platform/http/transport_error.h"
#include "state/provider.h"
#include "support/fake_turn.h"

namespace hv::test {

// How one call ends: as the fake's data says, with this failure, or by throwing this (a reply that does not
// decode).
using Answer = std::variant<std::monostate, Failure, std::exception_ptr>;

// A refusal as the server words it: 409 with errors[0].code and the additional information.
inline Failure refusal(const QString &code, const QJsonObject &additionalInfo = {})
{
    TransportReply reply;
    reply.statusCode = 409;
    QJsonObject first{{QStringLiteral("code"), code}};
    // The key is left out when there is nothing to add, so refusal("X") gives {"errors": [{"code":
    // "X"}]} and not an empty additionalInfo object.
    if (!additionalInfo.isEmpty()) {
        first.insert(QStringLiteral("additionalInfo"), additionalInfo);
    }
    reply.body = QJsonValue(QJsonObject{{QStringLiteral("errors"), QJsonArray{first}}});
    return Failure{std::make_shared<const TransportError>(TransportErrorKind::badResponse, reply)};
}

inline Failure networkFailure()
{
    // Built without a reply, unlike refusal, because a broken connection brings neither a status
    // nor a body.
    return Failure{std::make_shared<const TransportError>(TransportErrorKind::connectionError)};
}

inline Answer thrown()
{
    // Nothing is thrown here. The exception is only stored, and settle rethrows it inside the
    // coroutine after the later turn, so it reaches whoever awaits the task.
    return std::make_exception_ptr(std::runtime_error("unreadable reply"));
}

struct AdminServer {
    fake_detail::ServerLife life;
    QList<std::shared_ptr<Location>> locations;
    QList<std::shared_ptr<LocationGroup>> groups;
    QList<AccountAttribute> attributes;
    // "GET locations", "POST location-groups {...}", "DELETE account-attributes/3", ...
    QStringList calls;
    // The three lists have a queue each, so a script does not depend on the order in which a
    // screen loads them.
    std::deque<Answer> locationLists;
    std::deque<Answer> groupLists;
    std::deque<Answer> attributeLists;
    // One queue for POST and PATCH of groups and attributes alike: answers go out in the order the
    // saves are made, whichever kind comes first.
    std::deque<Answer> saves;
    // Shared by group and attribute deletions in the same way.
    std::deque<Answer> deletions;

    // Plain prefix match, in call order. "GET location" finds both the locations and the
    // location-groups fetches, and "DELETE location-groups/1" also finds the deletion of group 12.
    QStringList callsStartingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &call : calls) {
            if (call.startsWith(start)) {
                found << call;
            }
        }
        return found;
    }

    // The next scripted answer of that kind, or success when none is left.
    static Answer next(std::deque<Answer> &answers)
    {
        if (answers.empty()) {
            // An empty Answer holds std::monostate, the first alternative, which settle and
            // settleVoid take as success.
            return {};
        }
        Answer answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

namespace fake_detail {

// Success with `value`, or the scripted failure or throw.
template <class T>
Result<T> settle(const Answer &answer, T value)
{
    // The value is already built by the caller at this point; a scripted failure or exception
    // simply discards it.
    if (const auto *failure = std::get_if<Failure>(&answer)) {
        return *failure;
    }
    if (const auto *error = std::get_if<std::exception_ptr>(&answer)) {
        std::rethrow_exception(*error);
    }
    return Success<T>{std::move(value)};
}

// The counterpart of settle for calls without a result, since a void value cannot be passed as a
// parameter.
inline Result<void> settleVoid(const Answer &answer)
{
    if (const auto *failure = std::get_if<Failure>(&answer)) {
        return *failure;
    }
    if (const auto *error = std::get_if<std::exception_ptr>(&answer)) {
        std::rethrow_exception(*error);
    }
    return Success<void>{};
}

// Joins call and body with one space, as in "POST location-groups {...}", so callsStartingWith can
// find a save by its path without knowing the body.
template <class R>
QString line(const QString &call, const R &body)
{
    return call + u' ' + QString::fromUtf8(encodeOrdered(body));
}

} // namespace fake_detail

// Only the list fetch is played. The other overrides fail at once as a connection error, without
// suspending, adding to calls or using up a scripted answer.
class FakeLocations final : public LocationRepository
{
public:
    explicit FakeLocations(AdminServer &server) : _s(server) {}

    QCoro::Task<Result<QList<std::shared_ptr<Location>>>> fetchLocations() override
    {
        _s.calls << QStringLiteral("GET locations");
        // Taken before the suspension, so answers pair with calls in the order the calls were
        // made, even when several are in flight.
        const Answer answer = AdminServer::next(_s.locationLists);
        // Keeps the reference in the coroutine frame: the list is read after the suspension, when
        // this repository, and _s with it, may already be gone.
        AdminServer &server = _s;
        co_await fake_detail::laterTurn(server.life);
        // The list is read at reply time, so a change the test makes while the call is pending
        // shows in the answer. The copied list still points to the server's own Location objects.
        co_return fake_detail::settle(answer, server.locations);
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64) override { co_return networkFailure(); }
    QCoro::Task<Result<ApiLocation>> fetchLocationsDiff(std::optional<QString>,
                                                        std::optional<CancellationToken>) override
    {
        co_return networkFailure();
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(AddLocationEntity) override
    {
        co_return networkFailure();
    }
    QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(ModifyLocationEntity) override
    {
        co_return networkFailure();
    }
    QCoro::Task<Result<void>> deleteLocation(qint64) override { co_return networkFailure(); }

private:
    AdminServer &_s;
};

class FakeLocationGroups final : public LocationGroupRepository
{
public:
    explicit FakeLocationGroups(AdminServer &server) : _s(server) {}

    QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> fetchLocationGroups() override
    {
        _s.calls << QStringLiteral("GET location-groups");
        const Answer answer = AdminServer::next(_s.groupLists);
        AdminServer &server = _s;
        co_await fake_detail::laterTurn(server.life);
        co_return fake_detail::settle(answer, server.groups);
    }
    QCoro::Task<Result<std::shared_ptr<LocationGroup>>> fetchLocationGroup(qint64) override
    {
        co_return networkFailure();
    }
    QCoro::Task<Result<ApiLocationGroup>> fetchLocationGroupsDiff(std::optional<QString>,
                                                                  std::optional<CancellationToken>) override
    {
        co_return networkFailure();
    }
    QCoro::Task<Result<EditingLocationGroupEntity>> addLocationGroup(AddLocationGroupEntity entity) override
    {
        _s.calls << fake_detail::line(QStringLiteral("POST location-groups"), entity);
        const Answer answer = AdminServer::next(_s.saves);
        // No local reference is needed as in the fetches: after this line only answer and entity
        // are used, and both live in the coroutine frame.
        co_await fake_detail::laterTurn(_s.life);
        // A new group comes back with id 99 whatever was sent, so two additions in one test cannot
        // be told apart by id.
        co_return fake_detail::settle(
            answer, EditingLocationGroupEntity{.locationGroupId = 99, .locationGroupName = entity.locationGroupName});
    }
    QCoro::Task<Result<EditingLocationGroupEntity>> modifyLocationGroup(EditingLocationGroupEntity entity) override
    {
        _s.calls << fake_detail::line(QStringLiteral("PATCH location-groups"), entity);
        const Answer answer = AdminServer::next(_s.saves);
        co_await fake_detail::laterTurn(_s.life);
        // The sent entity itself comes back as the stored group.
        co_return fake_detail::settle(answer, entity);
    }
    QCoro::Task<Result<void>> deleteLocationGroup(qint64 locationGroupId) override
    {
        _s.calls << QStringLiteral("DELETE location-groups/%1").arg(locationGroupId);
        const Answer answer = AdminServer::next(_s.deletions);
        co_await fake_detail::laterTurn(_s.life);
        co_return fake_detail::settleVoid(answer);
    }

private:
    AdminServer &_s;
};

class FakeAccountAttributes final : public AccountAttributeRepository
{
public:
    explicit FakeAccountAttributes(AdminServer &server) : _s(server) {}

    QCoro::Task<Result<QList<AccountAttribute>>> fetchAccountAttributes() override
    {
        _s.calls << QStringLiteral("GET account-attributes");
        const Answer answer = AdminServer::next(_s.attributeLists);
        AdminServer &server = _s;
        co_await fake_detail::laterTurn(server.life);
        co_return fake_detail::settle(answer, server.attributes);
    }
    QCoro::Task<Result<std::optional<AccountAttribute>>> fetchAccountAttribute(qint64, std::optional<QString>) override
    {
        // Ends as a failure, not as a success with an empty optional, so it cannot pass for an
        // attribute that does not exist.
        co_return networkFailure();
    }
    QCoro::Task<Result<AccountAttribute>> addAccountAttribute(AddAccountAttributeEntity entity) override
    {
        _s.calls << fake_detail::line(QStringLiteral("POST account-attributes"), entity);
        const Answer answer = AdminServer::next(_s.saves);
        co_await fake_detail::laterTurn(_s.life);
        // Only the fixed id 99 and the sent name are filled in; nothing else of the request is
        // echoed.
        co_return fake_detail::settle(
            answer, AccountAttribute{.accountAttributeId = 99, .accountAttributeName = entity.accountAttributeName});
    }
    QCoro::Task<Result<AccountAttribute>> modifyAccountAttribute(EditingAccountAttributeEntity entity) override
    {
        _s.calls << fake_detail::line(QStringLiteral("PATCH account-attributes"), entity);
        const Answer answer = AdminServer::next(_s.saves);
        co_await fake_detail::laterTurn(_s.life);
        // The reply is another type than the request, so it is rebuilt from the id and name
        // instead of returning the entity.
        co_return fake_detail::settle(answer, AccountAttribute{.accountAttributeId = entity.accountAttributeId,
                                                               .accountAttributeName = entity.accountAttributeName});
    }
    QCoro::Task<Result<void>> deleteAccountAttribute(qint64 accountAttributeId) override
    {
        _s.calls << QStringLiteral("DELETE account-attributes/%1").arg(accountAttributeId);
        const Answer answer = AdminServer::next(_s.deletions);
        co_await fake_detail::laterTurn(_s.life);
        co_return fake_detail::settleVoid(answer);
    }

private:
    AdminServer &_s;
};

// The three repositories over one fake server, for a container of a test.
inline std::vector<ProviderOverride> fakeAdminRepositories(AdminServer &server)
{
    // The factories capture the server by reference, so it must outlive the container. A
    // repository built anew carries on with the same calls and remaining answers, since it holds
    // no state of its own.
    return {
        locationRepositoryProvider.overrideWith(
            [&server](Ref) -> std::shared_ptr<LocationRepository> { return std::make_shared<FakeLocations>(server); }),
        locationGroupRepositoryProvider.overrideWith([&server](Ref) -> std::shared_ptr<LocationGroupRepository> {
            return std::make_shared<FakeLocationGroups>(server);
        }),
        accountAttributeRepositoryProvider.overrideWith([&server](Ref) -> std::shared_ptr<AccountAttributeRepository> {
            return std::make_shared<FakeAccountAttributes>(server);
        })};
}

} // namespace hv::test
