#include "ui/flight_memo/current_flight_memo_notifier.h"

#include <utility>

#include <QPointer>
#include <QScopeGuard>

#include "common/constant/http_status.h"
#include "common/util/log.h"
#include "model/entity/flight_memo_edits.h"
#include "model/local_db/flight_memos_service.h"
#include "model/repository/flight_memo_repository.h"
#include "state/detach.h"
#include "state/fifo_lock.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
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

// Only to the session that asked: the next user never sees the previous one's failure.
void bumpFor(const QPointer<ProviderContainer> &container, const AskingSession &asking,
             const StateProvider<quint64> &provider)
{
    if (container && asking.inForce()) {
        bump(*container, provider);
    }
}

bool isNotFound(const TransportError &error)
{
    return error.kind() == TransportErrorKind::badResponse && error.statusCode() == kNotFound;
}

} // namespace

struct flight_memo_detail::FlightMemoSaveChain {
    FifoLock lock;
    // A write is on its way: the memo shown waits for its reply before it follows the store again.
    bool sending = false;

    // `cancels` counts the cancels of the notifier that asked, `canceledBefore` those before it asked: a save whose
    // edits a cancel dropped before its turn sends nothing once that notifier has gone.
    static QCoro::Task<> send(QPointer<CurrentFlightMemoNotifier> self, std::shared_ptr<FlightMemoSaveChain> chain,
                              QPointer<ProviderContainer> container, ApiFlightMemo requested, ApiFlightMemo begun,
                              std::shared_ptr<const quint64> cancels, quint64 canceledBefore);
    // The base's stored memos as a pull of the server's changes left them; nothing when the pull or the read failed.
    static QCoro::Task<std::optional<ApiFlightMemos>> pulledMemos(QPointer<ProviderContainer> container,
                                                                  qint64 locationId);
    // The server's answer to the write of `sent`; nothing for a reply that does not decode.
    static QCoro::Task<std::optional<Result<FlightMemo>>> write(std::shared_ptr<FlightMemoRepository> repository,
                                                                ApiFlightMemo sent);
    static void followStoreIn(const QPointer<ProviderContainer> &container);
};

std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> flight_memo_detail::buildSaveChain(Ref, QString)
{
    return std::make_shared<FlightMemoSaveChain>();
}

void flight_memo_detail::FlightMemoSaveChain::followStoreIn(const QPointer<ProviderContainer> &container)
{
    if (container && container->exists(currentFlightMemoNotifierProvider)) {
        container->notifier(currentFlightMemoNotifierProvider).followStore();
    }
}

QCoro::Task<std::optional<ApiFlightMemos>>
flight_memo_detail::FlightMemoSaveChain::pulledMemos(QPointer<ProviderContainer> container, qint64 locationId)
{
    if (!container) {
        co_return std::nullopt;
    }
    try {
        const std::shared_ptr<FlightMemosService> service = container->read(flightMemosServiceProvider);
        QCoro::Task<std::optional<ApiFlightMemos>> pulling = service->syncAndFetch(locationId);
        std::optional<ApiFlightMemos> memos = co_await std::move(pulling);
        co_return memos;
    } catch (const std::exception &error) {
        log.error(error);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Result<FlightMemo>>>
flight_memo_detail::FlightMemoSaveChain::write(std::shared_ptr<FlightMemoRepository> repository, ApiFlightMemo sent)
{
    try {
        if (sent.flightMemoId) {
            Result<FlightMemo> reply = co_await repository->modifyFlightMemo(sent);
            co_return reply;
        }
        Result<FlightMemo> reply = co_await repository->addFlightMemo(sent);
        co_return reply;
    } catch (const std::exception &error) {
        // A reply that does not decode: the memo is not known to be saved.
        log.error(error);
    }
    co_return std::nullopt;
}

QCoro::Task<> flight_memo_detail::FlightMemoSaveChain::send(QPointer<CurrentFlightMemoNotifier> self,
                                                            std::shared_ptr<FlightMemoSaveChain> chain,
                                                            QPointer<ProviderContainer> container,
                                                            ApiFlightMemo requested, ApiFlightMemo begun,
                                                            std::shared_ptr<const quint64> cancels,
                                                            quint64 canceledBefore)
{
    const AskingSession asking(container.data());
    const FifoGuard turn = co_await chain->lock.acquire();
    // The bearer goes on as the request leaves: a save of a session that ended while it waited would go out
    // under the next one's token.
    if (!asking.inForce()) {
        co_return;
    }
    // The edits go onto what the server holds now, never onto what this program last knew of it: a removal made
    // on a stale copy would also remove what the copy never had.
    const qint64 locationId = requested.location.locationId;
    QCoro::Task<std::optional<ApiFlightMemos>> pulling = pulledMemos(container, locationId);
    std::optional<ApiFlightMemos> memos = co_await std::move(pulling);
    if (!asking.inForce()) {
        co_return;
    }
    if (!memos) {
        bumpFor(container, asking, flightMemoSaveFailureProvider);
        followStoreIn(container);
        co_return;
    }
    // The memo as it is shown now, while its notifier still edits the memo of this day.
    const bool live = self && self->state() && self->_initial &&
                      saveChainKey(self->_companyId, *self->state()) == saveChainKey(self->_companyId, requested);
    if (!live && *cancels != canceledBefore) {
        // Cancelled after the save was asked for, before its turn: nothing of it is left to send.
        co_return;
    }
    const ApiFlightMemo from = live ? *self->_initial : begun;
    const ApiFlightMemo shown = live ? *self->state() : requested;
    const quint64 sentRevision = live ? self->_revision : 0;
    const std::shared_ptr<FlightMemoRepository> repository = container->read(flightMemoRepositoryProvider);
    std::optional<Result<FlightMemo>> result;
    ApiFlightMemo sent;
    {
        chain->sending = true;
        const auto answered = qScopeGuard([&chain] { chain->sending = false; });
        for (int attempt = 0; attempt < 2; ++attempt) {
            const FlightMemoMerge merged =
                applyFlightMemoEdits(from, shown, storedOfDay(*memos, requested), kMaxFlightMemoEntries);
            if (merged.dropped > 0 && attempt == 0) {
                bumpFor(container, asking, flightMemoFullProvider);
            }
            sent = merged.memo;
            QCoro::Task<std::optional<Result<FlightMemo>>> writing = write(repository, sent);
            result = co_await std::move(writing);
            const bool deletedMeanwhile =
                result && result->isFailure() && sent.flightMemoId && isNotFound(*result->exception());
            if (!deletedMeanwhile || attempt > 0 || !asking.inForce()) {
                break;
            }
            // Deleted between the pull and the write: once more onto what a new pull finds.
            QCoro::Task<std::optional<ApiFlightMemos>> pullingAgain = pulledMemos(container, locationId);
            std::optional<ApiFlightMemos> again = co_await std::move(pullingAgain);
            if (!again || !asking.inForce()) {
                break;
            }
            memos = std::move(again);
        }
    }
    if (!result || result->isFailure()) {
        const std::shared_ptr<const TransportError> error = result ? result->exception() : nullptr;
        if (!error || error->kind() != TransportErrorKind::cancelled) {
            bumpFor(container, asking, flightMemoSaveFailureProvider);
        }
        if (error && sent.flightMemoId && isNotFound(*error)) {
            // Deleted on the server: the pull tells the store, and the edits go onto a new memo.
            detach(flight_memo_detail::syncFlightMemos(container));
        }
        // What the store brought meanwhile shows, with the edits still unsaved.
        followStoreIn(container);
        co_return;
    }
    const ApiFlightMemo stored = flight_memo_detail::apiMemoOf(result->value());
    if (live && self) {
        self->saved(sentRevision, shown, stored);
    }
    detach(flight_memo_detail::syncFlightMemos(container));
}

std::unique_ptr<CurrentFlightMemoNotifier> flight_memo_detail::buildCurrentFlightMemo(Ref ref)
{
    // A new session starts from the store: the previous one's unsaved edits are not the next user's.
    const QString companyId = companyOf(ref.watch(loginUserProvider));
    std::optional<ApiFlightMemo> memo = ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    return std::make_unique<CurrentFlightMemoNotifier>(std::move(ref), std::move(memo), companyId);
}

CurrentFlightMemoNotifier::CurrentFlightMemoNotifier(Ref ref, std::optional<ApiFlightMemo> initial, QString companyId)
    : Notifier(initial), _ref(std::move(ref)), _initial(std::move(initial)), _companyId(std::move(companyId))
{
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
    if (!_ref.mounted() || !state() || !_initial) {
        return nothingToDo();
    }
    const std::shared_ptr<flight_memo_detail::FlightMemoSaveChain> chain =
        _ref.read(flightMemoSaveChainProvider(saveChainKey(_companyId, *state())));
    return flight_memo_detail::FlightMemoSaveChain::send(this, chain, &_ref.container(), *state(), *_initial, _cancels,
                                                         *_cancels);
}

void CurrentFlightMemoNotifier::saved(quint64 sentRevision, const ApiFlightMemo &shownAtSend,
                                      const ApiFlightMemo &stored)
{
    // A cancel since the send dropped what was shown then: only what was edited after the cancel is unsaved.
    const bool canceledSince = _canceledAt > sentRevision;
    rebase(canceledSince && _initial ? *_initial : shownAtSend, stored);
}

void CurrentFlightMemoNotifier::rebase(const ApiFlightMemo &reference, ApiFlightMemo onto)
{
    const FlightMemoMerge merged = applyFlightMemoEdits(reference, *state(), onto, kMaxFlightMemoEntries);
    _initial = std::move(onto);
    if (merged.memo != state()) {
        edit(merged.memo);
    }
    if (merged.dropped > 0) {
        bump(_ref, flightMemoFullProvider);
    }
}

void CurrentFlightMemoNotifier::followStore()
{
    if (!_ref.mounted()) {
        return;
    }
    // While the memos reload, their value is the store before the change that started the reload: one older than
    // a save's reply would take the saved edits for the crew's and forget a removal made since.
    const AsyncValue<ApiFlightMemos> stored = _ref.read(flightMemosNotifierProvider);
    const std::optional<ApiFlightMemos> &memos = stored.value();
    if (!memos || stored.isLoading()) {
        return;
    }
    if (state() && _ref.read(flightMemoSaveChainProvider(saveChainKey(_companyId, *state())))->sending) {
        return;
    }
    if (state() && _initial && unsaved()) {
        // The edits stay with the memo of their own day, also past midnight, until saved or cancelled.
        ApiFlightMemo stored = storedOfDay(*memos, *state());
        if (stored != _initial) {
            rebase(*_initial, std::move(stored));
        }
        return;
    }
    std::optional<ApiFlightMemo> today = _ref.notifier(flightMemosNotifierProvider).getCurrentFlightMemo();
    _initial = today;
    if (today != state()) {
        ++_revision;
        setState(std::move(today));
    }
}

void CurrentFlightMemoNotifier::canceled()
{
    ++*_cancels;
    ++_revision;
    _canceledAt = _revision;
    setState(_initial);
    // What the store brought while the memo was being edited shows now.
    followStore();
}

} // namespace hv
