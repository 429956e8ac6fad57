#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/api_flight_memos.h"
#include "model/local_db/local_db.h"
#include "model/repository/flight_memo_repository.h"
#include "state/change_list_gate.h"
#include "state/provider.h"

namespace hv {

// The pulls of the memo changes, counted: each one as it asks, and the last one whose changes the store holds.
// One pull at a time (the change-list gate), so a pull numbered above a count taken at some moment began after it.
struct FlightMemoPulls final {
    quint64 begun = 0;
    quint64 landed = 0;
};

// Kept for the whole run.
inline constexpr Provider<std::shared_ptr<FlightMemoPulls>> flightMemoPullsProvider{
    [](Ref) { return std::make_shared<FlightMemoPulls>(); }};

// The local copy of the flight memos: the one reader and writer of the FlightMemo collection. The fill
// stores "" under "flight_memos_updated_at" in its turn before it calls syncInTurn, so the first sync brings
// every memo.
class FlightMemosService : public std::enable_shared_from_this<FlightMemosService>
{
public:
    explicit FlightMemosService(Ref ref) : _ref(std::move(ref)) {}
    virtual ~FlightMemosService() = default;
    Q_DISABLE_COPY_MOVE(FlightMemosService)

    // Takes the open database from isarProvider once; while the provider gives none, there is no database.
    QCoro::Task<void> init();

    // The stored memos of one base, latest take-off day first (one day's memos by ascending id); an empty
    // list without a database. Never asks the server.
    [[nodiscard]] virtual QCoro::Task<ApiFlightMemos> fetch(qint64 locationId);

    // Pulls the server's memo changes since the stored change time and applies them: true when applied (or
    // when there is no database to apply them to) and for a cancelled request, false for any other failed
    // request or when the service has gone. A failing write, a failing preference write and a reply that does
    // not decode are raised. One pull at a time (the change-list gate), so the stored change time never goes
    // back. A pull that changed something announces it (flightMemosChangedProvider).
    [[nodiscard]] virtual QCoro::Task<bool> sync();
    // sync in a turn of the change-list gate that the caller already holds: the fill takes it before it
    // clears the store, so no pull of the previous sign-in writes after the clear. The turn ends with it.
    [[nodiscard]] virtual QCoro::Task<bool> syncInTurn(ChangeListPull turn);
    // sync, then the base's stored memos as that pull left them, read in the pull's turn so that no later pull
    // applies in between; nothing when the pull failed. With a bearer the pull goes out under that session's
    // token. Raises as sync does.
    [[nodiscard]] virtual QCoro::Task<std::optional<ApiFlightMemos>> syncAndFetch(qint64 locationId,
                                                                                  SessionBearer bearer = {});

protected:
    // For fakes that answer every call they get themselves: without a reference there is no database.
    FlightMemosService() = default;

private:
    // syncInTurn, reading the memos of `readBase` (when given) before the turn ends: whether the pull applied (or
    // was cancelled), and the memos read.
    struct Pulled {
        bool synced = false;
        std::optional<ApiFlightMemos> memos;
    };
    [[nodiscard]] QCoro::Task<Pulled> pullInTurn(ChangeListPull turn, std::optional<qint64> readBase,
                                                 SessionBearer bearer);

    std::optional<Ref> _ref;
    std::shared_ptr<LocalDb> _db;
};

// Disposed with its last listener; every user reads it once per operation.
inline constexpr Provider<std::shared_ptr<FlightMemosService>> flightMemosServiceProvider{
    [](Ref ref) { return std::make_shared<FlightMemosService>(std::move(ref)); }, ProviderLifetime::autoDispose};

} // namespace hv
