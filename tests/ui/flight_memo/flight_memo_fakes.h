#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QList>

#include "model/entity/flight_memo.h"
#include "model/entity/location.h"
#include "model/entity/user.h"
#include "model/local_db/flight_memos_service.h"
#include "platform/clock.h"
#include "support/flight_memo_repository_fake.h"
#include "support/gate.h"

namespace hv::test {

// The stored memos, answered for their base only, newest first as the store keeps them; syncAndFetch is sync then
// fetch. A sync counts itself, waits for the next of `heldSyncs` (if any), and answers `synced`, or throws when
// `syncThrows`; it changes nothing itself, but counts itself landed in `pulls` and calls `onSync` when it answers
// true.
class StoredFlightMemos final : public FlightMemosService
{
public:
    explicit StoredFlightMemos(QList<FlightMemo> memos) : _memos(std::move(memos)) {}

    int syncs = 0;
    bool synced = true;
    bool syncThrows = false;
    std::deque<std::shared_ptr<Gate>> heldSyncs;
    std::function<void()> onSync;
    std::shared_ptr<FlightMemoPulls> pulls = std::make_shared<FlightMemoPulls>();

    void setMemos(QList<FlightMemo> memos) { _memos = std::move(memos); }

    QCoro::Task<bool> sync() override
    {
        ++syncs;
        const quint64 number = ++pulls->begun;
        if (!heldSyncs.empty()) {
            const std::shared_ptr<Gate> gate = heldSyncs.front();
            heldSyncs.pop_front();
            co_await *gate;
        }
        if (syncThrows) {
            throw std::runtime_error("the store cannot be written");
        }
        if (synced) {
            pulls->landed = number;
        }
        if (synced && onSync) {
            onSync();
        }
        co_return synced;
    }

    QCoro::Task<std::optional<ApiFlightMemos>> syncAndFetch(qint64 locationId, SessionBearer = {}) override
    {
        QCoro::Task<bool> syncing = sync();
        const bool applied = co_await std::move(syncing);
        if (!applied) {
            co_return std::nullopt;
        }
        QCoro::Task<ApiFlightMemos> fetching = fetch(locationId);
        ApiFlightMemos memos = co_await std::move(fetching);
        co_return memos;
    }

    QCoro::Task<ApiFlightMemos> fetch(qint64 locationId) override
    {
        QList<FlightMemo> ofBase;
        for (const FlightMemo &memo : _memos) {
            if (memo.location.locationId == locationId) {
                ofBase.append(memo);
            }
        }
        co_return ApiFlightMemos{.flightMemos = ofBase};
    }

private:
    QList<FlightMemo> _memos;
};

// The overrides of a flight-memo test: the stored memos and the server answer from these fakes.
inline std::vector<ProviderOverride> memoFakes(std::shared_ptr<StoredFlightMemos> stored,
                                               std::shared_ptr<FakeFlightMemoRepository> server)
{
    return {flightMemosServiceProvider.overrideWith(
                [stored](Ref) -> std::shared_ptr<FlightMemosService> { return stored; }),
            flightMemoPullsProvider.overrideWithValue(stored->pulls),
            flightMemoRepositoryProvider.overrideWith(
                [server](Ref) -> std::shared_ptr<FlightMemoRepository> { return server; })};
}

// Base 1 at the position of the development server's first base, with its speed unless `withSpeed` is false.
inline std::shared_ptr<Location> baseOne(bool withSpeed = true)
{
    auto base = std::make_shared<Location>();
    base->locationId = 1;
    base->locationName = QStringLiteral("基地1");
    base->baseHospitalName = QStringLiteral("基地病院1");
    base->latitude = 35.66;
    base->longitude = 139.32;
    if (withSpeed) {
        base->flightSpeed = 120;
    }
    return base;
}

// A signed-in user of `role` whose attribute names `base` (none when null).
inline std::shared_ptr<User> userAt(const QString &role, std::shared_ptr<Location> base)
{
    auto user = std::make_shared<User>();
    user->userId = QStringLiteral("u1");
    user->companyId = QStringLiteral("C001");
    user->role = role;
    if (base) {
        AccountAttribute attribute;
        attribute.accountAttributeId = 1;
        attribute.location = std::move(base);
        user->accountAttribute = attribute;
    }
    return user;
}

// A memo of `base` dated `days` from the clock's day, with `entries` destinations.
inline FlightMemo memoOn(const Clock &clock, qint64 id, const Location &base, int days, int entries = 0)
{
    FlightMemo memo;
    memo.flightMemoId = id;
    memo.location = {.locationId = base.locationId,
                     .locationName = base.locationName,
                     .flightSpeed = base.flightSpeed.value_or(0),
                     .latitude = base.latitude.value_or(0),
                     .longitude = base.longitude.value_or(0)};
    // The store gives back the local start of the memo's day.
    memo.takeoffDate = clock.now().toLocalTime().date().addDays(days).startOfDay();
    QList<Destination> destinations;
    for (int i = 0; i < entries; ++i) {
        destinations.append({.rendezvousPointName = QStringLiteral("地点%1").arg(i), .latitude = 35, .longitude = 139});
    }
    memo.destinations = destinations;
    return memo;
}

} // namespace hv::test
