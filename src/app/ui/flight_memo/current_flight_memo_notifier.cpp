#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <algorithm>
#include <utility>

#include <QPointer>
#include <QScopeGuard>

#include "common/constant/http_status.h"
#include "common/util/log.h"
#include "model/repository/flight_memo_repository.h"
#include "state/detach.h"
#include "state/fifo_lock.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Today's memo is made again when the stored memos first have a value, not when they reload or a deletion
// runs or fails; what a reload brings the notifier follows on its own.
inline constexpr Provider<bool> storedMemosLoadedProvider{
    [](Ref ref) { return ref.watch(flightMemosNotifierProvider).value().has_value(); }, ProviderLifetime::autoDispose};

// Today's memo in the stored memos, as the server's calls hold it.
std::optional<ApiFlightMemo> storedTodayOf(const ApiFlightMemos &memos, const Clock &clock)
{
    const std::optional<FlightMemo> today = memos.currentFlightMemo(clock);
    return today ? std::optional(flight_memo_detail::apiMemoOf(*today)) : std::nullopt;
}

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

// A memo begun from an older state of the server's memo (before a save came back, or before a change made
// elsewhere was pulled), sent after it: what it added goes after the entries the server holds. On an empty
// memo the first addition is the departure entry its caller put in first, which the server's memo has
// already. Edits that are more than additions (an entry replaced or removed) are sent as they stand.
ApiFlightMemo rebasedOnto(const ApiFlightMemo &stored, const ApiFlightMemo &begun, const ApiFlightMemo &edited)
{
    const QList<Destination> before = begun.destinations.list();
    const QList<Destination> after = edited.destinations.list();
    ApiFlightMemo sent = edited;
    sent.flightMemoId = stored.flightMemoId;
    if (after.mid(0, before.size()) != before) {
        return sent;
    }
    QList<Destination> added = after.mid(before.size());
    if (before.isEmpty() && !stored.destinations.isEmpty() && !added.isEmpty()) {
        added.removeFirst();
    }
    QList<Destination> entries = stored.destinations.list();
    for (const Destination &entry : added) {
        if (entries.size() < kMaxFlightMemoEntries) {
            entries.append(entry);
        }
    }
    sent.destinations = ConstList<Destination>(entries);
    sent.remarks = edited.remarks != begun.remarks ? edited.remarks : stored.remarks;
    return sent;
}

} // namespace

struct flight_memo_detail::FlightMemoSaveChain {
    FifoLock lock;
    // The server's memo as far as this run knows: the latest reply, or the stored memo of today while the chain
    // is idle. Nothing while the server holds none that the chain knows of.
    std::optional<ApiFlightMemo> stored;
    // Saves asked for and not answered yet.
    int waiting = 0;
    // Saves answered, and how many of them the local store held when the chain's last pull landed.
    quint64 answered = 0;
    quint64 landed = 0;

    // The store lacks an answered save: it is behind `stored`.
    [[nodiscard]] bool ahead() const { return landed < answered; }

    static QCoro::Task<> save(QPointer<CurrentFlightMemoNotifier> self, std::shared_ptr<FlightMemoSaveChain> chain,
                              std::shared_ptr<FlightMemoRepository> repository, QPointer<ProviderContainer> container,
                              ApiFlightMemo requested, ApiFlightMemo begun);
    static QCoro::Task<> send(QPointer<CurrentFlightMemoNotifier> self, std::shared_ptr<FlightMemoSaveChain> chain,
                              std::shared_ptr<FlightMemoRepository> repository, QPointer<ProviderContainer> container,
                              ApiFlightMemo requested, ApiFlightMemo begun);
    static QCoro::Task<> pull(std::shared_ptr<FlightMemoSaveChain> chain, quint64 answered,
                              QPointer<ProviderContainer> container);
    // The memo shown follows the store once the chain is idle.
    static void followStoreIn(const QPointer<ProviderContainer> &container);
};

std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> flight_memo_detail::buildSaveChain(Ref, QString)
{
    return std::make_shared<FlightMemoSaveChain>();
}

namespace {

// Only to the session that saved: the next user never sees the previous one's failure.
void reportSaveFailure(const QPointer<ProviderContainer> &container, const AskingSession &asking)
{
    if (!container || !asking.inForce()) {
        return;
    }
    container->set(flightMemoSaveFailureProvider, container->read(flightMemoSaveFailureProvider) + 1);
}

bool isNotFound(const TransportError &error)
{
    return error.kind() == TransportErrorKind::badResponse && error.statusCode() == kNotFound;
}

} // namespace

void flight_memo_detail::FlightMemoSaveChain::followStoreIn(const QPointer<ProviderContainer> &container)
{
    if (container && container->exists(currentFlightMemoNotifierProvider)) {
        container->notifier(currentFlightMemoNotifierProvider).followStore();
    }
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::pull(std::shared_ptr<FlightMemoSaveChain> chain,
                                                            quint64 answered, QPointer<ProviderContainer> container)
{
    bool synced = false;
    try {
        QCoro::Task<bool> syncing = flight_memo_detail::syncFlightMemos(container);
        synced = co_await std::move(syncing);
    } catch (const std::exception &error) {
        log.error(error);
    }
    if (!synced || !container) {
        // The store may lack the answered saves: the memo keeps to what the server answered.
        co_return;
    }
    // Read the store as the pull left it, so that what follows compares with it.
    if (container->exists(flightMemosNotifierProvider)) {
        QCoro::Task<> reading = container->notifier(flightMemosNotifierProvider).reload();
        co_await std::move(reading);
    }
    chain->landed = std::max(chain->landed, answered);
    followStoreIn(container);
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::save(QPointer<CurrentFlightMemoNotifier> self,
                                                            std::shared_ptr<FlightMemoSaveChain> chain,
                                                            std::shared_ptr<FlightMemoRepository> repository,
                                                            QPointer<ProviderContainer> container,
                                                            ApiFlightMemo requested, ApiFlightMemo begun)
{
    {
        ++chain->waiting;
        const auto done = qScopeGuard([&chain] { --chain->waiting; });
        QCoro::Task<> sending =
            send(std::move(self), chain, std::move(repository), container, std::move(requested), std::move(begun));
        co_await std::move(sending);
    }
    followStoreIn(container);
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::send(QPointer<CurrentFlightMemoNotifier> self,
                                                            std::shared_ptr<FlightMemoSaveChain> chain,
                                                            std::shared_ptr<FlightMemoRepository> repository,
                                                            QPointer<ProviderContainer> container,
                                                            ApiFlightMemo requested, ApiFlightMemo begun)
{
    const AskingSession asking(container.data());
    const FifoGuard turn = co_await chain->lock.acquire();
    // The bearer goes on as the request leaves: a save of a session that ended while it waited would go out
    // under the next one's token.
    if (!asking.inForce()) {
        co_return;
    }
    const bool live = self && self->state();
    ApiFlightMemo sent = live ? *self->state() : std::move(requested);
    const quint64 sentRevision = live ? self->_revision : 0;
    if (live && self->_initial) {
        begun = *self->_initial;
    }
    if (chain->stored && begun != *chain->stored) {
        sent = rebasedOnto(*chain->stored, begun, sent);
    }
    std::optional<Result<FlightMemo>> result;
    try {
        if (sent.flightMemoId) {
            Result<FlightMemo> reply = co_await repository->modifyFlightMemo(sent);
            result.emplace(std::move(reply));
        } else {
            Result<FlightMemo> reply = co_await repository->addFlightMemo(sent);
            result.emplace(std::move(reply));
        }
    } catch (const std::exception &error) {
        // A reply that does not decode: the memo is not known to be saved.
        log.error(error);
        reportSaveFailure(container, asking);
        co_return;
    }
    if (result->isFailure()) {
        const TransportError &error = *result->exception();
        if (sent.flightMemoId && isNotFound(error)) {
            // Deleted on the server: forgotten here too, and the store is told.
            chain->stored.reset();
            if (live && self) {
                self->lostOnServer(*sent.flightMemoId);
            }
            detach(pull(chain, ++chain->answered, container));
        }
        if (error.kind() != TransportErrorKind::cancelled) {
            reportSaveFailure(container, asking);
        }
        co_return;
    }
    const ApiFlightMemo stored = flight_memo_detail::apiMemoOf(result->value());
    chain->stored = stored;
    const quint64 answered = ++chain->answered;
    if (live && self) {
        self->saved(sentRevision, stored);
    }
    detach(pull(chain, answered, container));
}

std::unique_ptr<CurrentFlightMemoNotifier> flight_memo_detail::buildCurrentFlightMemo(Ref ref)
{
    const bool loaded = ref.watch(storedMemosLoadedProvider);
    std::optional<ApiFlightMemo> memo = ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    const QString companyId = companyOf(ref.read(loginUserProvider));
    if (memo) {
        const std::shared_ptr<FlightMemoSaveChain> chain =
            ref.read(flightMemoSaveChainProvider(saveChainKey(companyId, *memo)));
        if (chain->ahead()) {
            // A save of today's memo whose pull has not reached the store yet knows better than the store.
            if (chain->stored) {
                memo = chain->stored;
            }
        } else if (loaded && chain->waiting == 0) {
            // Idle: the store knows what the server holds.
            chain->stored.reset();
            if (memo->flightMemoId) {
                chain->stored = memo;
            }
        }
    }
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(memo), companyId);
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, std::optional<ApiFlightMemo> initial, QString companyId)
    : Notifier(initial), _ref(std::move(ref)), _initial(std::move(initial)), _companyId(std::move(companyId))
{
    if (const std::optional<ApiFlightMemos> memos = _ref.read(flightMemosNotifierProvider).value()) {
        const std::optional<ApiFlightMemo> stored = storedTodayOf(*memos, _ref.clock());
        _storedId = stored ? stored->flightMemoId : std::nullopt;
    }
    _ref.listen(flightMemosNotifierProvider, [this](const auto &, const auto &) { followStore(); });
}

CurrentFlightMemoNotifier::~CurrentFlightMemoNotifier() = default;

void CurrentFlightMemoNotifier::edit(ApiFlightMemo next)
{
    ++_revision;
    setState(std::move(next));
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
    if (!state()) {
        return;
    }
    QList<Destination> destinations = state()->destinations.list();
    if (index < 0 || index > destinations.size()) {
        return;
    }
    const Destination entry{.rendezvousPointName = name, .latitude = latitude, .longitude = longitude};
    if (index == destinations.size()) {
        destinations.append(entry);
    } else {
        destinations[index] = entry;
    }
    edit(state()->copyWith(&ApiFlightMemo::destinations, ConstList<Destination>(destinations)));
}

void CurrentFlightMemoNotifier::remove(qsizetype index)
{
    if (!state()) {
        return;
    }
    QList<Destination> destinations = state()->destinations.list();
    if (index < 0 || index >= destinations.size()) {
        return;
    }
    destinations.removeAt(index);
    edit(state()->copyWith(&ApiFlightMemo::destinations, ConstList<Destination>(destinations)));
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
        edit(state()->copyWith(&ApiFlightMemo::remarks, text));
    }
}

QCoro::Task<> CurrentFlightMemoNotifier::updateFlightMemo()
{
    if (!_ref.mounted() || !state()) {
        return nothingToDo();
    }
    const std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> chain =
        _ref.read(flightMemoSaveChainProvider(saveChainKey(_companyId, *state())));
    return flight_memo_detail::FlightMemoSaveChain::save(this, chain, _ref.read(flightMemoRepositoryProvider),
                                                         &_ref.container(), *state(), _initial.value_or(*state()));
}

void CurrentFlightMemoNotifier::saved(quint64 sentRevision, const ApiFlightMemo &stored)
{
    _initial = stored;
    // Untouched since the send, or cancelled since: the memo is what the server stored.
    const bool canceledSince = _canceledAt == _revision && _canceledAt > sentRevision;
    if (_revision == sentRevision || canceledSince) {
        setState(stored);
    } else {
        setState(state()->copyWith(&ApiFlightMemo::flightMemoId, stored.flightMemoId));
    }
}

void CurrentFlightMemoNotifier::lostOnServer(qint64 flightMemoId)
{
    const auto withoutId = [flightMemoId](std::optional<ApiFlightMemo> memo) {
        if (memo && memo->flightMemoId == flightMemoId) {
            memo->flightMemoId.reset();
        }
        return memo;
    };
    _initial = withoutId(_initial);
    if (state() && state()->flightMemoId == flightMemoId) {
        edit(*withoutId(state()));
    }
}

void CurrentFlightMemoNotifier::followStore()
{
    if (!_ref.mounted()) {
        return;
    }
    const std::optional<ApiFlightMemos> memos = _ref.read(flightMemosNotifierProvider).value();
    if (!memos) {
        return;
    }
    const std::optional<ApiFlightMemo> stored = storedTodayOf(*memos, _ref.clock());
    const std::optional<qint64> storedId = stored ? stored->flightMemoId : std::nullopt;
    if (!state()) {
        // No memo could be made; another stored memo of today may make one.
        if (storedId != std::exchange(_storedId, storedId)) {
            makeAgain();
        }
        return;
    }
    const QString key = saveChainKey(_companyId, *state());
    const std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> chain = _ref.read(flightMemoSaveChainProvider(key));
    if (chain->waiting > 0) {
        return;
    }
    if (chain->ahead()) {
        if (stored != chain->stored) {
            return;
        }
        // Pulled by another pull meanwhile.
        chain->landed = chain->answered;
    }
    if (!stored || saveChainKey(_companyId, *stored) == key) {
        chain->stored = stored;
    }
    if (storedId != std::exchange(_storedId, storedId) && storedId != state()->flightMemoId) {
        makeAgain();
        return;
    }
    if (stored && stored->flightMemoId == state()->flightMemoId && _initial != stored && _initial == state()) {
        _initial = stored;
        edit(*stored);
    }
}

void CurrentFlightMemoNotifier::makeAgain()
{
    std::optional<ApiFlightMemo> made = _ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    _initial = made;
    ++_revision;
    setState(std::move(made));
}

void CurrentFlightMemoNotifier::canceled()
{
    ++_revision;
    _canceledAt = _revision;
    setState(_initial);
    // What the store brought while the memo was being edited shows now.
    followStore();
}

} // namespace hv
