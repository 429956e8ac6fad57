/*
 * Turns the stored flight memos into a paged, tickable history and carries out what the user does
 * with it. The stored memos give the history, the history gives the page count, and history and
 * page number together give the memos of one page. The free functions hold the arithmetic and
 * touch no provider, while the notifier reads provider values, passes them through these functions
 * and writes the results back. Deletions run as coroutines on the container and empty the
 * selections once accepted.
 */
#include "ui/flight_memo/flight_memo_list_notifier.h"

#include <algorithm>

#include <QPointer>

#include "state/detach.h"
#include "state/provider_container.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

namespace hv {

QList<FlightMemo> flight_memo_list_detail::history(Ref ref)
{
    // Watched, so the history is computed again when the stored memos change; the clock is read at
    // that moment to decide what counts as today.
    const AsyncValue<ApiFlightMemos> memos = ref.watch(flightMemosNotifierProvider);
    return memos.value() ? memos.value()->flightMemoWithoutToday(ref.clock()) : QList<FlightMemo>{};
}

int flight_memo_list_detail::maxPage(Ref ref)
{
    return flightMemoPageCount(ref.watch(flightMemoHistoryProvider).size());
}

QList<FlightMemo> flight_memo_list_detail::paged(Ref ref)
{
    const int page = ref.watch(flightMemosPageProvider);
    return flightMemoPage(ref.watch(flightMemoHistoryProvider), page);
}

int flightMemoPageCount(qsizetype memos)
{
    // Rounds up: 250 memos give (250 + 99) / 100 = 3 pages, 100 give 1 and none gives 0.
    return static_cast<int>((memos + kFlightMemosPerPage - 1) / kFlightMemosPerPage);
}

QList<FlightMemo> flightMemoPage(const QList<FlightMemo> &history, int page)
{
    const int pages = flightMemoPageCount(history.size());
    if (pages == 0) {
        return {};
    }
    const int shown = clampedFlightMemoPage(page, pages);
    // Page 5 of 250 memos is taken as page 3: mid(200, 100) stops at the end of the list and gives
    // the last 50.
    return history.mid(static_cast<qsizetype>(shown - 1) * kFlightMemosPerPage, kFlightMemosPerPage);
}

int clampedFlightMemoPage(int page, int pages)
{
    // std::clamp needs a lower bound not above the upper one, so a count of 0 must not reach it.
    return pages >= 1 ? std::clamp(page, 1, pages) : page;
}

QList<qint64> withFlightMemoTicked(QList<qint64> selection, qint64 id, bool ticked)
{
    if (ticked) {
        selection.append(id);
    } else {
        selection.removeOne(id);
    }
    return selection;
}

QList<qint64> withPageTicked(const QList<qint64> &selection, const QList<qint64> &pageIds, bool ticked)
{
    // With 5, 7 selected and 7, 9 on the page, ticking gives 5, 7, 9 and clearing leaves 5.
    QList<qint64> result;
    if (ticked) {
        for (const QList<qint64> *part : {&selection, &pageIds}) {
            for (const qint64 id : *part) {
                if (!result.contains(id)) {
                    result.append(id);
                }
            }
        }
        return result;
    }
    for (const qint64 id : selection) {
        if (!pageIds.contains(id)) {
            result.append(id);
        }
    }
    return result;
}

std::shared_ptr<FlightMemoListNotifier> flight_memo_list_detail::makeListNotifier(Ref ref)
{
    return std::make_shared<FlightMemoListNotifier>(std::move(ref));
}

void FlightMemoListNotifier::setPage(int page)
{
    _ref.set(flightMemosPageProvider, clampedFlightMemoPage(page, _ref.read(flightMemosMaxPageProvider)));
}

void FlightMemoListNotifier::clampPage()
{
    const int page = _ref.read(flightMemosPageProvider);
    const int clamped = clampedFlightMemoPage(page, _ref.read(flightMemosMaxPageProvider));
    // Written only on a difference, so a page already in range causes no rebuild.
    if (clamped != page) {
        _ref.set(flightMemosPageProvider, clamped);
    }
}

void FlightMemoListNotifier::tick(int page, qint64 id, bool ticked)
{
    _ref.set(selectedFlightMemoIdsProvider(page),
             withFlightMemoTicked(_ref.read(selectedFlightMemoIdsProvider(page)), id, ticked));
}

void FlightMemoListNotifier::tickPage(int page, const QList<qint64> &pageIds, bool ticked)
{
    _ref.set(selectedFlightMemoIdsProvider(page),
             withPageTicked(_ref.read(selectedFlightMemoIdsProvider(page)), pageIds, ticked));
}

QList<qint64> FlightMemoListNotifier::selectedIds() const
{
    QList<qint64> ids;
    const int pages = _ref.read(flightMemosMaxPageProvider);
    for (int page = 1; page <= pages; ++page) {
        ids.append(_ref.read(selectedFlightMemoIdsProvider(page)));
    }
    return ids;
}

QList<FlightMemo> FlightMemoListNotifier::memosOf(const QList<qint64> &ids) const
{
    QList<FlightMemo> found;
    const AsyncValue<ApiFlightMemos> memos = _ref.read(flightMemosNotifierProvider);
    if (memos.value()) {
        for (const FlightMemo &memo : memos.value()->flightMemos) {
            if (ids.contains(memo.flightMemoId)) {
                found.append(memo);
            }
        }
    }
    return found;
}

namespace {

// Through the container: it outlives the screen that asked.
QCoro::Task<> deleteAndClearSelections(QPointer<ProviderContainer> container, QList<qint64> ids)
{
    // Counted before the wait: the deletion can shorten the history, and a later count would miss
    // the selections of pages that went.
    const int pages = container->read(flightMemosMaxPageProvider);
    FlightMemosNotifier &memos = container->notifier(flightMemosNotifierProvider);
    const bool accepted = co_await memos.deleteFlightMemos(ids);
    // The container may have been destroyed during the wait; a refused deletion keeps the ticks.
    if (!container || !accepted) {
        co_return;
    }
    // The deleted ids would stay ticked over memos nobody ticked.
    for (int page = 1; page <= pages; ++page) {
        if (container->exists(selectedFlightMemoIdsProvider(page))) {
            container->set(selectedFlightMemoIdsProvider(page), QList<qint64>{});
        }
    }
}

QCoro::Task<> deleteAndCloseView(QPointer<ProviderContainer> container, qint64 id)
{
    // The parentheses matter: they make a list holding the one id, where braces would make a list
    // of the two numbers 1 and id.
    const QList<qint64> ids(1, id);
    co_await deleteAndClearSelections(container, ids);
    if (container) {
        container->set(visibleWidgetProvider, FlightMemoSubPage{});
    }
}

} // namespace

QCoro::Task<> FlightMemoListNotifier::deleteMemos(QList<qint64> ids)
{
    if (!_ref.mounted()) {
        return nothingToDo();
    }
    // The coroutine gets the container and its own ids, nothing of this notifier, so it does not
    // depend on the notifier staying alive.
    return deleteAndClearSelections(&_ref.container(), std::move(ids));
}

QCoro::Task<> FlightMemoListNotifier::deleteViewedMemo(qint64 id)
{
    if (!_ref.mounted()) {
        return nothingToDo();
    }
    return deleteAndCloseView(&_ref.container(), id);
}

} // namespace hv
