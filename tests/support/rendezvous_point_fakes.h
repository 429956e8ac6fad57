#pragma once

// A fake server behind the rendezvous-point and fire-headquarters repositories for the management page's tests:
// the points of a search come in pages of `pageSize`, every call is recorded (a search as its ordered JSON
// body), and calls may be held at a gate or answered with a scripted failure. Each call answers on a later turn.

#include <deque>
#include <map>
#include <memory>

#include <QStringList>

#include "model/repository/fire_headquarters_repository.h"
#include "support/change_list_fakes.h"
#include "support/gate.h"
#include "support/group_attribute_fakes.h"

namespace hv::test {

struct RpServer {
    QList<std::shared_ptr<RendezvousPoint>> points;
    qsizetype pageSize = 20;
    // "search {...}", "DELETE 3", "bulk-delete [1,2]", "fireheadquarters 5"
    QStringList calls;
    std::deque<Answer> searches;
    // Held searches by their call number (from 0).
    std::map<int, std::shared_ptr<Gate>> searchGates;
    int searchCount = 0;
    std::deque<Answer> deletions;
    // The bulk deletion's failure list; the rest of the ids succeed.
    QList<qint64> bulkFailures;
    std::deque<Answer> bulkDeletions;
    QList<QString> fireHeadquarters;
    std::deque<Answer> fireHeadquartersLists;
    std::map<int, std::shared_ptr<Gate>> fireHeadquartersGates;
    int fireHeadquartersCount = 0;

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

    ApiSearchRendezvousPoint page(qint64 page) const
    {
        const qint64 total = (points.size() + pageSize - 1) / pageSize;
        ApiSearchRendezvousPoint reply{.page = page, .totalPages = total};
        if (page >= 1 && page <= total) {
            reply.rendezvousPoints = points.mid((page - 1) * pageSize, pageSize);
        }
        return reply;
    }
};

class FakeRendezvousPoints final : public RendezvousPointChangeListFake
{
public:
    explicit FakeRendezvousPoints(RpServer &server) : _s(server) {}

    QCoro::Task<Result<ApiSearchRendezvousPoint>> searchRendezvousPoints(RendezvousPointSearch search) override
    {
        _s.calls << fake_detail::line(QStringLiteral("search"), search);
        const int number = _s.searchCount++;
        const Answer answer = AdminServer::next(_s.searches);
        RpServer &server = _s;
        co_await fake_detail::laterTurn();
        if (const auto gate = server.searchGates.find(number); gate != server.searchGates.end()) {
            const std::shared_ptr<Gate> held = gate->second;
            co_await *held;
        }
        co_return fake_detail::settle(answer, server.page(search.page));
    }
    QCoro::Task<Result<ApiRendezvousPoints>> fetchRendezvousPointsDiff(std::optional<QString> updatedAt,
                                                                       std::optional<CancellationToken>) override
    {
        _s.calls << QStringLiteral("diff %1").arg(updatedAt.value_or(QString()));
        co_await fake_detail::laterTurn();
        co_return Result<ApiRendezvousPoints>(Success<ApiRendezvousPoints>{ApiRendezvousPoints{}});
    }
    QCoro::Task<Result<void>> deleteRendezvousPoint(qint64 id) override
    {
        _s.calls << QStringLiteral("DELETE %1").arg(id);
        const Answer answer = AdminServer::next(_s.deletions);
        co_await fake_detail::laterTurn();
        co_return fake_detail::settleVoid(answer);
    }
    QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>> bulkDeleteRendezvousPoints(QList<qint64> ids) override
    {
        QStringList texts;
        ApiBulkDeleteRendezvousPointsResult result;
        QList<qint64> success;
        QList<qint64> failure;
        for (const qint64 id : ids) {
            texts << QString::number(id);
            (_s.bulkFailures.contains(id) ? failure : success).append(id);
        }
        result.success = success;
        result.failure = failure;
        _s.calls << QStringLiteral("bulk-delete [%1]").arg(texts.join(u','));
        const Answer answer = AdminServer::next(_s.bulkDeletions);
        co_await fake_detail::laterTurn();
        co_return fake_detail::settle(answer, result);
    }

private:
    RpServer &_s;
};

class FakeFireHeadquarters final : public FireHeadquartersRepository
{
public:
    explicit FakeFireHeadquarters(RpServer &server) : _s(server) {}

    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromLocation(qint64 locationId) override
    {
        _s.calls << QStringLiteral("fireheadquarters %1").arg(locationId);
        const int number = _s.fireHeadquartersCount++;
        const Answer answer = AdminServer::next(_s.fireHeadquartersLists);
        RpServer &server = _s;
        co_await fake_detail::laterTurn();
        if (const auto gate = server.fireHeadquartersGates.find(number); gate != server.fireHeadquartersGates.end()) {
            const std::shared_ptr<Gate> held = gate->second;
            co_await *held;
        }
        QList<QString> names;
        for (const QString &name : server.fireHeadquarters) {
            names << name + u'@' + QString::number(locationId);
        }
        co_return fake_detail::settle(answer, FireHeadquarters{.fireHeadquartersList = names});
    }
    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromPrefecture(QString) override
    {
        co_return networkFailure();
    }

private:
    RpServer &_s;
};

inline std::vector<ProviderOverride> fakeRendezvousPointRepositories(RpServer &server)
{
    return {
        rendezvousPointRepositoryProvider.overrideWith([&server](Ref) -> std::shared_ptr<RendezvousPointRepository> {
            return std::make_shared<FakeRendezvousPoints>(server);
        }),
        fireHeadquartersRepositoryProvider.overrideWith([&server](Ref) -> std::shared_ptr<FireHeadquartersRepository> {
            return std::make_shared<FakeFireHeadquarters>(server);
        })};
}

} // namespace hv::test
