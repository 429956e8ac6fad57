#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <QMap>
#include <QPointer>

#include "common/constant/http_status.h"
#include "common/util/log.h"
#include "model/entity/flight_memo_edits.h"
#include "model/local_db/flight_memos_service.h"
#include "model/repository/flight_memo_repository.h"
#include "state/detach.h"
#include "state/fifo_lock.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/work_before_end.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The save chain of one company's memo of one base and day.
QString saveChainKey(const QString &companyId, const ApiFlightMemo &memo)
{
    return u"%1/%2/%3"_s.arg(companyId)
        .arg(memo.location.locationId)
        .arg(memo.takeoffDate.toLocalTime().date().toString(Qt::ISODate));
}

QString companyOf(const std::shared_ptr<User> &user)
{
    return user ? user->companyId : QString();
}

// The stored memo of the base and day of `memo`, or a new memo of them when none is stored.
ApiFlightMemo storedOfDay(const ApiFlightMemos &memos, const ApiFlightMemo &memo)
{
    if (const std::optional<FlightMemo> stored = memos.memoOfDay(memo.takeoffDate)) {
        return flight_memo_detail::apiMemoOf(*stored);
    }
    return {.location = memo.location, .takeoffDate = memo.takeoffDate};
}

// Counts one more on a report the map page listens to; `owner` is a container or a reference into one.
void bump(auto &owner, const StateProvider<quint64> &provider)
{
    owner.set(provider, owner.read(provider) + 1);
}

bool isNotFound(const TransportError &error)
{
    return error.kind() == TransportErrorKind::badResponse && error.statusCode() == kNotFound;
}

bool isUnauthorized(const TransportError &error)
{
    return error.kind() == TransportErrorKind::badResponse && error.statusCode() == kUnauthorized;
}

// The memo the replay starts from carries nothing of the crew's: equal to it, the replay changed nothing.
bool changesNothing(const ApiFlightMemo &onto, const ApiFlightMemo &made)
{
    return made.destinations == onto.destinations && made.remarks == onto.remarks;
}

// The base's memos among a whole change list.
ApiFlightMemos memosOfBaseIn(const ApiFlightMemosDiff &changes, qint64 locationId)
{
    QList<FlightMemo> memos;
    for (const FlightMemo &memo : changes.flightMemos) {
        if (memo.location.locationId == locationId) {
            memos.append(memo);
        }
    }
    return {.flightMemos = ConstList<FlightMemo>(std::move(memos))};
}

// What the sessions' chains of one base and day share: the turns of their writes, one at a time, the order in which
// their edits were saved, and the latest saved remark the server has taken, which an older one never overwrites.
struct FlightMemoSaveDay {
    FifoLock lock;
    quint64 handedOver = 0;
    quint64 remarkConfirmed = 0;
};

} // namespace

struct flight_memo_detail::FlightMemoSaveChain {
    // An edit handed over by 保存, with the numbers of copies it leaves once made on the server's memo. Confirmed
    // by the reply of the write that carried it, or by a pull that found what that write sent: the pull numbered
    // `confirmedAt` began before, so the store holds the edit once a later one has landed.
    struct Saved {
        quint64 number = 0;
        FlightMemoEdit edit;
        std::optional<quint64> confirmedAt;
        // The pulls begun when the edit's copies were fixed on what the save's pull found.
        quint64 fixedAt = 0;
    };
    // A write without answer (the connection dropped, the reply did not decode): the server may hold what it sent.
    struct Unanswered {
        ApiFlightMemo sent;
        QList<quint64> carried;
        // The pulls begun before it left: only a later one can find what it did.
        quint64 pullsBefore = 0;
    };

    std::shared_ptr<FlightMemoSaveDay> day;
    // The chains in the order they were made: the order in which 保存 sends them, whatever their keys.
    quint64 made = 0;
    QString companyId;
    // The session the saves belong to; its token goes with each request of the chain.
    std::shared_ptr<const Auth> session;
    // The memo of the day without content: its base and date, what a new memo of the day starts from.
    ApiFlightMemo ofDay;
    std::optional<Destination> departure;
    QList<Saved> outbox;
    QList<Unanswered> unanswered;

    void handOver(const QList<FlightMemoEdit> &edits)
    {
        for (const FlightMemoEdit &edit : edits) {
            outbox.append({.number = ++day->handedOver, .edit = edit, .confirmedAt = std::nullopt});
        }
    }
    [[nodiscard]] bool holdsUnsent() const
    {
        return std::any_of(outbox.cbegin(), outbox.cend(), [](const Saved &saved) { return !saved.confirmedAt; });
    }
    // The saved edits a memo read from the store after `pullsLanded` pulls may not hold yet.
    // The saved edits a memo read from the store after `pullsLanded` pulls may not hold yet. On a store no newer than
    // what the save's pull found, an edit is shown as the crew made it, one copy in or out where it was made; on a
    // newer one, which may hold what its write did, it brings its entries to the copies it left.
    [[nodiscard]] QList<FlightMemoEdit> notInStore(quint64 pullsLanded) const
    {
        QList<FlightMemoEdit> edits;
        for (const Saved &saved : outbox) {
            if (!saved.confirmedAt || *saved.confirmedAt >= pullsLanded) {
                edits.append(saved.edit);
                if (pullsLanded <= saved.fixedAt) {
                    edits.last().entryTarget.reset();
                    edits.last().removedTarget.reset();
                }
            }
        }
        return edits;
    }
    [[nodiscard]] bool inForce(const QPointer<ProviderContainer> &container) const
    {
        return container && container->read(sessionStateProvider) == session &&
               !container->notifier(sessionStateProvider).isEnding();
    }

    // Sends what the outbox holds unconfirmed, in the day's turn; see CurrentFlightMemoNotifier::updateFlightMemo.
    static QCoro::Task<> send(std::shared_ptr<FlightMemoSaveChain> chain, QPointer<ProviderContainer> container);
    static QCoro::Task<> sendAll(QList<std::shared_ptr<FlightMemoSaveChain>> chains,
                                 QPointer<ProviderContainer> container);
    // The base's memos as the server holds them now: pulled into the store while the session is in force, else
    // read from the whole change list under its token; nothing when the pull failed.
    struct Pulled {
        std::optional<ApiFlightMemos> memos;
        // The server refused the token.
        bool refused = false;
    };
    static QCoro::Task<Pulled> pulledMemos(QPointer<ProviderContainer> container,
                                           std::shared_ptr<FlightMemoSaveChain> chain);
    // The server's answer to the write of `sent`; nothing for a reply that does not decode.
    static QCoro::Task<std::optional<Result<FlightMemo>>> write(std::shared_ptr<FlightMemoRepository> repository,
                                                                ApiFlightMemo sent, SessionBearer bearer);
    // Forgets the confirmed edits that the store and the memo shown hold.
    void prune(const QPointer<ProviderContainer> &container);
    // Confirms, as of pull `at`, the edits of the writes without answer whose memo `found` is: the server applied
    // them, and making them again would undo what others changed since. Found by the chain's own pull, which began
    // after every write of the chain, or by another that began after `at` pulls (`begunAfter`), which knows only of
    // the writes that left before it.
    void confirmFound(const ApiFlightMemo &found, quint64 at, std::optional<quint64> begunAfter);
    // confirmFound with the stored memo of the day, read after pull `shown` had landed.
    void confirmStored(const ApiFlightMemos &stored, quint64 shown)
    {
        const quint64 at = shown > 0 ? shown - 1 : 0;
        confirmFound(storedOfDay(stored, ofDay), at, at);
    }
    void confirm(const QList<quint64> &numbers, quint64 at);
    // The memo shown follows a change of the outbox.
    static void showIn(const QPointer<ProviderContainer> &container)
    {
        if (container && container->exists(currentFlightMemoNotifierProvider)) {
            container->notifier(currentFlightMemoNotifierProvider).show();
        }
    }
};

struct flight_memo_detail::FlightMemoSaveChains {
    QMap<QString, std::shared_ptr<FlightMemoSaveDay>> days;
    QMap<QString, std::shared_ptr<FlightMemoSaveChain>> chains;
    quint64 made = 0;

    std::shared_ptr<FlightMemoSaveChain> chainOf(const QString &companyId, const std::shared_ptr<const Auth> &session,
                                                 const ApiFlightMemo &memo, const std::optional<Destination> &departure)
    {
        const QString day = saveChainKey(companyId, memo);
        // A session's own chain: its address names it while the chain, which holds it, lives.
        const QString key = day + u'/' + QString::number(reinterpret_cast<quintptr>(session.get()), 16);
        std::shared_ptr<FlightMemoSaveChain> &chain = chains[key];
        if (!chain) {
            std::shared_ptr<FlightMemoSaveDay> &shared = days[day];
            if (!shared) {
                shared = std::make_shared<FlightMemoSaveDay>();
            }
            chain = std::make_shared<FlightMemoSaveChain>();
            chain->day = shared;
            chain->made = ++made;
            chain->companyId = companyId;
            chain->session = session;
            chain->ofDay = {.location = memo.location, .takeoffDate = memo.takeoffDate};
            chain->departure = departure;
        }
        return chain;
    }
    // Forgets what no save needs any more: a chain that no send is using once what it held is in the store (an ended
    // session's chain, and its token with it, goes once its edits are sent), and a day that no chain holds.
    void forgetIdle(const QPointer<ProviderContainer> &container)
    {
        for (auto chain = chains.begin(); chain != chains.end();) {
            if (chain.value().use_count() == 1) {
                chain.value()->prune(container);
            }
            chain = chain.value().use_count() == 1 && chain.value()->outbox.isEmpty() ? chains.erase(chain)
                                                                                      : std::next(chain);
        }
        for (auto day = days.begin(); day != days.end();) {
            day = day.value().use_count() == 1 ? days.erase(day) : std::next(day);
        }
    }
    // The server refused the token of an ended session: its chains drop what they hold and the token with it, so
    // that none asks again.
    void refused(std::shared_ptr<const Auth> session)
    {
        // Forgotten too: a chain is named by its session's address, which a later session may take.
        for (auto chain = chains.begin(); chain != chains.end();) {
            if (chain.value()->session != session) {
                ++chain;
                continue;
            }
            chain.value()->outbox.clear();
            chain.value()->unanswered.clear();
            chain.value()->session.reset();
            chain = chains.erase(chain);
        }
    }
    // The stored memos, read after pull `shown` had landed, confirm what they show of the writes without answer of
    // every chain of `day`.
    void confirmStored(const std::shared_ptr<FlightMemoSaveDay> &day, const ApiFlightMemos &stored, quint64 shown)
    {
        for (const std::shared_ptr<FlightMemoSaveChain> &chain : std::as_const(chains)) {
            if (chain->day == day) {
                chain->confirmStored(stored, shown);
            }
        }
    }
    // The chains of the company's base with edits to send, of every day and session.
    [[nodiscard]] QList<std::shared_ptr<FlightMemoSaveChain>> unsent(const QString &companyId, qint64 locationId) const
    {
        QList<std::shared_ptr<FlightMemoSaveChain>> found;
        for (const std::shared_ptr<FlightMemoSaveChain> &chain : chains) {
            if (chain->companyId == companyId && chain->ofDay.location.locationId == locationId &&
                chain->holdsUnsent()) {
                found.append(chain);
            }
        }
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a->made < b->made; });
        return found;
    }
};

std::shared_ptr<flight_memo_detail::FlightMemoSaveChains> flight_memo_detail::buildSaveChains(Ref)
{
    return std::make_shared<FlightMemoSaveChains>();
}

void flight_memo_detail::FlightMemoSaveChain::prune(const QPointer<ProviderContainer> &container)
{
    if (!container) {
        return;
    }
    quint64 held = container->read(flightMemoPullsProvider)->landed;
    if (container->exists(flightMemosNotifierProvider)) {
        held = std::min(held, container->notifier(flightMemosNotifierProvider).pullsShown());
    }
    outbox.removeIf([held](const Saved &saved) { return saved.confirmedAt && *saved.confirmedAt < held; });
}

void flight_memo_detail::FlightMemoSaveChain::confirm(const QList<quint64> &numbers, quint64 at)
{
    for (Saved &saved : outbox) {
        if (numbers.contains(saved.number) && !saved.confirmedAt) {
            saved.confirmedAt = at;
            if (saved.edit.kind == FlightMemoEdit::Kind::remark) {
                day->remarkConfirmed = std::max(day->remarkConfirmed, saved.number);
            }
        }
    }
}

void flight_memo_detail::FlightMemoSaveChain::confirmFound(const ApiFlightMemo &found, quint64 at,
                                                           std::optional<quint64> begunAfter)
{
    const qsizetype known =
        std::count_if(unanswered.cbegin(), unanswered.cend(), [begunAfter](const Unanswered &write) {
            return !begunAfter || write.pullsBefore <= *begunAfter;
        });
    if (known == 0 || !found.flightMemoId) {
        return;
    }
    // The latest write found whole: it carried every edit the ones before it carried that was still unconfirmed.
    for (qsizetype i = known; i-- > 0;) {
        const ApiFlightMemo &sent = unanswered.at(i).sent;
        if ((!sent.flightMemoId || sent.flightMemoId == found.flightMemoId) &&
            sent.destinations == found.destinations && sent.remarks == found.remarks) {
            for (qsizetype j = 0; j <= i; ++j) {
                confirm(unanswered.at(j).carried, at);
            }
            unanswered.remove(0, i + 1);
            return;
        }
    }
    // Else, with others' changes since, the latest write found by its entries: every entry its edits changed is
    // held as they left it. One edit found alone tells nothing: a later edit of the same write can leave an entry
    // as it was before the write.
    const Unanswered &latest = unanswered.at(known - 1);
    QList<FlightMemoEdit> edits;
    for (const Saved &saved : std::as_const(outbox)) {
        if (latest.carried.contains(saved.number)) {
            edits.append(saved.edit);
        }
    }
    if (!edits.isEmpty() && flightMemoEditsFound(found, edits)) {
        for (qsizetype j = 0; j < known; ++j) {
            confirm(unanswered.at(j).carried, at);
        }
        unanswered.remove(0, known);
    }
}

QCoro::Task<flight_memo_detail::FlightMemoSaveChain::Pulled>
flight_memo_detail::FlightMemoSaveChain::pulledMemos(QPointer<ProviderContainer> container,
                                                     std::shared_ptr<FlightMemoSaveChain> chain)
{
    const qint64 locationId = chain->ofDay.location.locationId;
    if (!container) {
        co_return Pulled{};
    }
    const SessionBearer bearer = chain->session ? chain->session->accessToken : std::nullopt;
    try {
        if (chain->inForce(container)) {
            const std::shared_ptr<FlightMemosService> service = container->read(flightMemosServiceProvider);
            QCoro::Task<std::optional<ApiFlightMemos>> pulling = service->syncAndFetch(locationId, bearer);
            std::optional<ApiFlightMemos> memos = co_await std::move(pulling);
            co_return Pulled{.memos = std::move(memos)};
        }
        // The store is the next session's now: the whole list, under the token of the session that saved.
        const std::shared_ptr<FlightMemoRepository> repository = container->read(flightMemoRepositoryProvider);
        const Result<ApiFlightMemosDiff> changes = co_await repository->fetchFlightMemosDiff(std::nullopt, bearer);
        if (!changes.isFailure()) {
            co_return Pulled{.memos = memosOfBaseIn(changes.value(), locationId)};
        }
        co_return Pulled{.memos = std::nullopt, .refused = isUnauthorized(*changes.exception())};
    } catch (const std::exception &error) {
        log.error(error);
    }
    co_return Pulled{};
}

QCoro::Task<std::optional<Result<FlightMemo>>>
flight_memo_detail::FlightMemoSaveChain::write(std::shared_ptr<FlightMemoRepository> repository, ApiFlightMemo sent,
                                               SessionBearer bearer)
{
    try {
        if (sent.flightMemoId) {
            Result<FlightMemo> reply = co_await repository->modifyFlightMemo(sent, bearer);
            co_return reply;
        }
        Result<FlightMemo> reply = co_await repository->addFlightMemo(sent, bearer);
        co_return reply;
    } catch (const std::exception &error) {
        // A reply that does not decode: the memo is not known to be saved.
        log.error(error);
    }
    co_return std::nullopt;
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::sendAll(QList<std::shared_ptr<FlightMemoSaveChain>> chains,
                                                               QPointer<ProviderContainer> container)
{
    // Started together: each waits for its own day's turn.
    std::vector<QCoro::Task<>> sends;
    for (const std::shared_ptr<FlightMemoSaveChain> &chain : chains) {
        sends.push_back(send(chain, container));
    }
    for (QCoro::Task<> &sending : sends) {
        co_await std::move(sending);
    }
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::send(std::shared_ptr<FlightMemoSaveChain> chain,
                                                            QPointer<ProviderContainer> container)
{
    const std::shared_ptr<FlightMemoSaveDay> day = chain->day;
    const FifoGuard turn = co_await day->lock.acquire();
    chain->prune(container);
    if (!container || !chain->holdsUnsent()) {
        co_return;
    }
    const SessionBearer bearer = chain->session ? chain->session->accessToken : std::nullopt;
    // Reports go only to the session that saved, while it is in force: the next user never sees them.
    const auto report = [&chain, &container](const StateProvider<quint64> &provider) {
        if (chain->inForce(container)) {
            bump(*container, provider);
        }
    };
    // The token of a session that has ended is refused: nobody can send its edits any more.
    const auto giveUp = [&chain, &container] {
        container->read(flightMemoSaveChainsProvider)->refused(chain->session);
        showIn(container);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The edits go onto what the server holds now, never onto what this program last knew of it.
        QCoro::Task<Pulled> pulling = pulledMemos(container, chain);
        const Pulled pulled = co_await std::move(pulling);
        if (!container) {
            co_return;
        }
        if (pulled.refused && !chain->inForce(container)) {
            giveUp();
            co_return;
        }
        if (!pulled.memos) {
            report(flightMemoSaveFailureProvider);
            co_return;
        }
        const quint64 begun = container->read(flightMemoPullsProvider)->begun;
        const quint64 pulledAt = begun > 0 ? begun - 1 : 0;
        const ApiFlightMemo onto = storedOfDay(*pulled.memos, chain->ofDay);
        chain->confirmFound(onto, pulledAt, std::nullopt);
        // Edits a write confirmed before this pull began are in what it found.
        QList<quint64> sending;
        QList<quint64> replayed;
        QList<FlightMemoEdit> edits;
        for (const Saved &saved : std::as_const(chain->outbox)) {
            if (saved.confirmedAt) {
                continue;
            }
            sending.append(saved.number);
            // A remark saved before one the server has taken since (another session's, sent first) is older.
            if (saved.edit.kind != FlightMemoEdit::Kind::remark || saved.number > day->remarkConfirmed) {
                replayed.append(saved.number);
                edits.append(saved.edit);
            }
        }
        const FlightMemoReplayer replay = container->read(flightMemoReplayerProvider);
        const FlightMemoReplay made =
            replay(onto, flightMemoEditsOnto(onto, std::move(edits)), chain->departure, kMaxFlightMemoEntries);
        // What each edit left on the server's memo is fixed: made again later, it makes nothing twice.
        for (Saved &saved : chain->outbox) {
            if (const qsizetype at = replayed.indexOf(saved.number); at >= 0) {
                saved.edit = made.edits.at(at);
                saved.fixedAt = begun;
            }
        }
        // The memo shown follows what the edits now are.
        showIn(container);
        if (made.dropped > 0 && attempt == 0) {
            report(flightMemoFullProvider);
        }
        if (changesNothing(onto, made.memo)) {
            // Already on the server (a write whose reply was lost), or undone by the crew: nothing to write.
            chain->confirm(sending, pulledAt);
            chain->unanswered.clear();
            showIn(container);
            co_return;
        }
        const std::shared_ptr<FlightMemoRepository> repository = container->read(flightMemoRepositoryProvider);
        QCoro::Task<std::optional<Result<FlightMemo>>> writing = write(repository, made.memo, bearer);
        const std::optional<Result<FlightMemo>> result = co_await std::move(writing);
        if (!container) {
            co_return;
        }
        if (result && !result->isFailure()) {
            chain->confirm(sending, container->read(flightMemoPullsProvider)->begun);
            chain->unanswered.clear();
            // The store follows the write, also one of a session that has ended: what the next session shows holds
            // it before an entry is placed after it.
            const bool anotherInForce = container->read(sessionStateProvider) != nullptr &&
                                        !container->notifier(sessionStateProvider).isEnding();
            if (chain->inForce(container) || anotherInForce) {
                detach(flight_memo_detail::syncFlightMemos(container));
            }
            co_return;
        }
        const std::shared_ptr<const TransportError> error = result ? result->exception() : nullptr;
        const bool refused = error && error->kind() == TransportErrorKind::badResponse;
        if (!refused) {
            // No answer: the server may hold what was sent, and a later pull that finds it confirms it.
            chain->unanswered.append({.sent = made.memo, .carried = sending, .pullsBefore = begun});
        }
        if (error && made.memo.flightMemoId && isNotFound(*error) && attempt == 0) {
            // Deleted between the pull and the write: once more onto what a new pull finds, counted there anew.
            for (Saved &saved : chain->outbox) {
                if (sending.contains(saved.number)) {
                    saved.edit.entryTarget.reset();
                    saved.edit.removedTarget.reset();
                }
            }
            continue;
        }
        if (error && isUnauthorized(*error) && !chain->inForce(container)) {
            giveUp();
            co_return;
        }
        if (!error || error->kind() != TransportErrorKind::cancelled) {
            report(flightMemoSaveFailureProvider);
        }
        if (error && made.memo.flightMemoId && isNotFound(*error) && chain->inForce(container)) {
            // Deleted on the server again: the pull tells the store, and the next save makes a new memo.
            detach(flight_memo_detail::syncFlightMemos(container));
        }
        co_return;
    }
}

std::unique_ptr<CurrentFlightMemoNotifier> flight_memo_detail::buildCurrentFlightMemo(Ref ref)
{
    // A new session starts from the store: the previous one's unsaved edits are not the next user's.
    const std::shared_ptr<User> user = ref.watch(loginUserProvider);
    std::shared_ptr<const Auth> session = ref.watch(sessionStateProvider);
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(session), companyOf(user),
                                                       user ? user->location() : nullptr);
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, std::shared_ptr<const Auth> session, QString companyId,
                                                     std::shared_ptr<Location> base)
    : Notifier(std::nullopt), _ref(std::move(ref)), _session(std::move(session)), _companyId(std::move(companyId)),
      _departure(base ? std::optional(baseEntry(*base)) : std::nullopt)
{
    _ref.listen(flightMemosNotifierProvider, [this](const auto &, const auto &) { show(); });
    show();
}

CurrentFlightMemoNotifier::~CurrentFlightMemoNotifier() = default;

std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> CurrentFlightMemoNotifier::chainOf(const ApiFlightMemo &memo)
{
    return _ref.read(flightMemoSaveChainsProvider)->chainOf(_companyId, _session, memo, _departure);
}

void CurrentFlightMemoNotifier::show()
{
    if (!_ref.mounted()) {
        return;
    }
    const AsyncValue<ApiFlightMemos> stored = _ref.read(flightMemosNotifierProvider);
    const FlightMemosNotifier &memos = _ref.notifier(flightMemosNotifierProvider);
    const std::optional<ApiFlightMemo> onto =
        _editedDay ? std::optional(storedOfDay(stored.value().value_or(ApiFlightMemos{}), *_editedDay))
                   : memos.getCurrentFlightMemo();
    if (!onto) {
        if (state()) {
            setState(std::nullopt);
        }
        return;
    }
    const std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> own = chainOf(*onto);
    // A pull that finds what a write without answer left confirms it, whichever pull it is.
    if (stored.value()) {
        _ref.read(flightMemoSaveChainsProvider)->confirmStored(own->day, *stored.value(), memos.pullsShown());
    }
    QList<FlightMemoEdit> edits = own->notInStore(memos.pullsShown());
    edits += _unsaved;
    // No limit on what is shown: an entry put over it is dropped, and reported, as the save makes it.
    std::optional<ApiFlightMemo> shown =
        _ref.read(flightMemoReplayerProvider)(*onto, edits, _departure, std::numeric_limits<int>::max()).memo;
    if (shown != state()) {
        setState(std::move(shown));
    }
}

void CurrentFlightMemoNotifier::edit(FlightMemoEdit edit)
{
    if (_unsaved.isEmpty()) {
        _editedDay = ApiFlightMemo{.location = state()->location, .takeoffDate = state()->takeoffDate};
    }
    _unsaved.append(std::move(edit));
    show();
}

bool CurrentFlightMemoNotifier::addDestinationToLast(const RendezvousPoint &point)
{
    if (!point.latitude || !point.longitude) {
        return false;
    }
    return addDestinationToLastCommon(point.rendezvousPointName.value_or(Destination{}.rendezvousPointName),
                                      *point.latitude, *point.longitude);
}

bool CurrentFlightMemoNotifier::addDestinationToLastCommon(const QString &name, double latitude, double longitude)
{
    if (!state()) {
        return false;
    }
    const qsizetype entries = state()->destinations.size();
    if (entries + 1 > kMaxFlightMemoEntries) {
        return false;
    }
    updateDestinationCommon(entries, name, latitude, longitude);
    return true;
}

void CurrentFlightMemoNotifier::updateDestination(qsizetype index, const RendezvousPoint &point)
{
    if (!point.latitude || !point.longitude) {
        return;
    }
    updateDestinationCommon(index, point.rendezvousPointName.value_or(Destination{}.rendezvousPointName),
                            *point.latitude, *point.longitude);
}

void CurrentFlightMemoNotifier::updateDestinationCommon(qsizetype index, const QString &name, double latitude,
                                                        double longitude)
{
    if (!state() || index < 0 || index > state()->destinations.size()) {
        return;
    }
    const Destination entry{.rendezvousPointName = name, .latitude = latitude, .longitude = longitude};
    if (index < state()->destinations.size() && state()->destinations.at(index) == entry) {
        return;
    }
    edit(FlightMemoEdit::added(*state(), index, entry));
}

void CurrentFlightMemoNotifier::remove(qsizetype index)
{
    if (!state() || index < 0 || index >= state()->destinations.size()) {
        return;
    }
    edit(FlightMemoEdit::removedAt(*state(), index));
}

bool CurrentFlightMemoNotifier::removeIfUnchanged(qsizetype index, const Destination &expected)
{
    if (!state() || index < 0 || index >= state()->destinations.size() || state()->destinations.at(index) != expected) {
        return false;
    }
    remove(index);
    return true;
}

void CurrentFlightMemoNotifier::updateRemark(const QString &text)
{
    if (state()) {
        edit(FlightMemoEdit::remarked(text));
    }
}

QCoro::Task<> CurrentFlightMemoNotifier::updateFlightMemo()
{
    if (!_ref.mounted() || !state()) {
        return nothingToDo();
    }
    chainOf(*state())->handOver(std::exchange(_unsaved, {}));
    _editedDay.reset();
    const std::shared_ptr<flight_memo_detail::FlightMemoSaveChains> chains = _ref.read(flightMemoSaveChainsProvider);
    chains->forgetIdle(&_ref.container());
    // Past midnight the memo shown moves on to the new day; what was saved goes with its own day's chain.
    const qint64 locationId = state()->location.locationId;
    show();
    // The window's close lets the save reach the server first.
    return _ref.read(workBeforeEndProvider)
        ->track(flight_memo_detail::FlightMemoSaveChain::sendAll(chains->unsent(_companyId, locationId),
                                                                 &_ref.container()));
}

void CurrentFlightMemoNotifier::canceled()
{
    _unsaved.clear();
    _editedDay.reset();
    show();
}

} // namespace hv
