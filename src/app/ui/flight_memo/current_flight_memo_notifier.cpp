#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <utility>

#include <QPointer>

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

// Where the stored memos stand for today's memo: whether they have loaded, and the stored memo of today.
struct StoredToday final {
    bool loaded = false;
    std::optional<FlightMemo> memo;

    friend bool operator==(const StoredToday &, const StoredToday &) = default;
};

// Today's memo is made again only when this changes: not on a reload that brings the same memo of today, nor
// while a deletion runs or after it failed.
inline constexpr Provider<StoredToday> storedTodayProvider{
    [](Ref ref) {
        const AsyncValue<ApiFlightMemos> memos = ref.watch(flightMemosNotifierProvider);
        if (!memos.value()) {
            return StoredToday{};
        }
        return StoredToday{.loaded = true, .memo = memos.value()->currentFlightMemo(ref.clock())};
    },
    ProviderLifetime::autoDispose};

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

// A memo begun before the day's first save came back, sent after it: what it added goes after the entries
// the server holds. On an empty memo the first addition is the departure entry its caller put in first,
// which the server's memo has already. Edits that are more than additions (an entry replaced or removed)
// are sent as they stand.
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
    std::optional<qint64> savedId;
    // What the server stored last, as sent by the latest save.
    std::optional<ApiFlightMemo> stored;
    // The stored memo until the pull after its save has brought it into the local store: a memo made
    // meanwhile starts from it.
    std::optional<ApiFlightMemo> unpulled;
    quint64 saves = 0;

    static QCoro::Task<> save(QPointer<CurrentFlightMemoNotifier> self, std::shared_ptr<FlightMemoSaveChain> chain,
                              std::shared_ptr<FlightMemoRepository> repository, QPointer<ProviderContainer> container,
                              ApiFlightMemo requested, ApiFlightMemo begun);
    static QCoro::Task<> pull(std::shared_ptr<FlightMemoSaveChain> chain, quint64 save,
                              QPointer<ProviderContainer> container);
};

std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> flight_memo_detail::buildSaveChain(Ref, QString)
{
    return std::make_shared<FlightMemoSaveChain>();
}

namespace {

// Only to the session that saved: the next user never sees the previous one's failure.
void reportSaveFailure(const QPointer<ProviderContainer> &container, const std::shared_ptr<const Auth> &session)
{
    if (!container || container->read(sessionStateProvider) != session ||
        container->notifier(sessionStateProvider).isEnding()) {
        return;
    }
    container->set(flightMemoSaveFailureProvider, container->read(flightMemoSaveFailureProvider) + 1);
}

} // namespace

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::pull(std::shared_ptr<FlightMemoSaveChain> chain, quint64 save,
                                                            QPointer<ProviderContainer> container)
{
    co_await flight_memo_detail::syncFlightMemos(container);
    if (chain->saves == save) {
        chain->unpulled.reset();
    }
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::save(QPointer<CurrentFlightMemoNotifier> self,
                                                            std::shared_ptr<FlightMemoSaveChain> chain,
                                                            std::shared_ptr<FlightMemoRepository> repository,
                                                            QPointer<ProviderContainer> container,
                                                            ApiFlightMemo requested, ApiFlightMemo begun)
{
    const std::shared_ptr<const Auth> session = container ? container->read(sessionStateProvider) : nullptr;
    const FifoGuard turn = co_await chain->lock.acquire();
    const bool live = self && self->state();
    ApiFlightMemo sent = live ? *self->state() : std::move(requested);
    const quint64 sentRevision = live ? self->_revision : 0;
    if (live && self->_initial) {
        begun = *self->_initial;
    }
    if (!sent.flightMemoId && chain->stored) {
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
        reportSaveFailure(container, session);
        co_return;
    }
    if (result->isFailure()) {
        if (result->exception()->kind() != TransportErrorKind::cancelled) {
            reportSaveFailure(container, session);
        }
        co_return;
    }
    const ApiFlightMemo stored = flight_memo_detail::apiMemoOf(result->value());
    chain->savedId = stored.flightMemoId;
    chain->stored = stored;
    chain->unpulled = stored;
    const quint64 save = ++chain->saves;
    if (live && self) {
        self->saved(sentRevision, stored);
    }
    detach(pull(chain, save, container));
}

std::unique_ptr<CurrentFlightMemoNotifier> flight_memo_detail::buildCurrentFlightMemo(Ref ref)
{
    (void)ref.watch(storedTodayProvider);
    std::optional<ApiFlightMemo> memo = ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    const QString companyId = companyOf(ref.read(loginUserProvider));
    if (memo) {
        // A save of today's memo whose pull has not reached the store yet knows better than the store.
        const std::shared_ptr<FlightMemoSaveChain> chain =
            ref.read(flightMemoSaveChainProvider(saveChainKey(companyId, *memo)));
        if (chain->unpulled) {
            memo = chain->unpulled;
        }
    }
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(memo), companyId);
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, std::optional<ApiFlightMemo> initial, QString companyId)
    : Notifier(initial), _ref(std::move(ref)), _initial(std::move(initial)), _companyId(std::move(companyId))
{}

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

void CurrentFlightMemoNotifier::canceled()
{
    ++_revision;
    _canceledAt = _revision;
    setState(_initial);
}

} // namespace hv
