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
#include "support/fake_turn.h"
#include "support/gate.h"
#include "support/group_attribute_fakes.h"

namespace hv::test {

struct RpServer {
    fake_detail::ServerLife life;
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
    // The change lists the pulls get, in turn; an empty one after them.
    std::deque<ApiRendezvousPoints> diffs;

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

    QCoro::Task<Result<ApiSearchRendezvousPoint>> searchRendezvousPoints(RendezvousPointSearch search) override;
    QCoro::Task<Result<ApiRendezvousPoints>> fetchRendezvousPointsDiff(std::optional<QString> updatedAt,
                                                                       std::optional<CancellationToken>) override;
    QCoro::Task<Result<void>> deleteRendezvousPoint(qint64 id) override;
    QCoro::Task<Result<ApiBulkDeleteRendezvousPointsResult>> bulkDeleteRendezvousPoints(QList<qint64> ids) override;

private:
    RpServer &_s;
};

class FakeFireHeadquarters final : public FireHeadquartersRepository
{
public:
    explicit FakeFireHeadquarters(RpServer &server) : _s(server) {}

    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromLocation(qint64 locationId) override;
    QCoro::Task<Result<FireHeadquarters>> fetchFireHeadquartersFromPrefecture(QString) override;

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
