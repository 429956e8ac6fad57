#pragma once

#include <memory>
#include <utility>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/flight_memo.h"
#include "state/provider.h"

namespace hv {

class ProviderContainer;

// The history lists this many memos a page.
inline constexpr int kFlightMemosPerPage = 100;

namespace flight_memo_list_detail {
[[nodiscard]] QList<FlightMemo> history(Ref ref);
[[nodiscard]] int maxPage(Ref ref);
[[nodiscard]] QList<FlightMemo> paged(Ref ref);
} // namespace flight_memo_list_detail

// The past memos of the base, newest first: the stored ones not dated today, also from a value kept over a
// reload or a failure; empty without a value.
inline constexpr Provider<QList<FlightMemo>> flightMemoHistoryProvider{&flight_memo_list_detail::history,
                                                                       ProviderLifetime::autoDispose};
// The page shown, from 1; the list keeps it within 1 and the number of pages.
inline constexpr StateProvider<int> flightMemosPageProvider{[](Ref) { return 1; }, ProviderLifetime::autoDispose};
// The number of pages; 0 for an empty history.
inline constexpr Provider<int> flightMemosMaxPageProvider{&flight_memo_list_detail::maxPage,
                                                          ProviderLifetime::autoDispose};
// The memos of the page shown.
inline constexpr Provider<QList<FlightMemo>> pagedFlightMemosProvider{&flight_memo_list_detail::paged,
                                                                      ProviderLifetime::autoDispose};
// The ids ticked on one page; dies with its last listener (the list listens to pages 1 to the count).
inline constexpr StateProviderFamily<QList<qint64>, int> selectedFlightMemoIdsProvider{
    [](Ref, int) { return QList<qint64>{}; }, ProviderLifetime::autoDispose};

// Paging and selection, pure.
[[nodiscard]] int flightMemoPageCount(qsizetype memos);
// The memos of `page`, the last page's when `page` lies beyond; empty for an empty history.
[[nodiscard]] QList<FlightMemo> flightMemoPage(const QList<FlightMemo> &history, int page);
// `page` within [1, pages] when there are pages, else unchanged.
[[nodiscard]] int clampedFlightMemoPage(int page, int pages);
// Ticking appends the id, clearing removes its first occurrence.
[[nodiscard]] QList<qint64> withFlightMemoTicked(QList<qint64> selection, qint64 id, bool ticked);
// "すべて選択": the selection followed by the page's ids, each id once; cleared: without any of them.
[[nodiscard]] QList<qint64> withPageTicked(const QList<qint64> &selection, const QList<qint64> &pageIds, bool ticked);

class FlightMemoListNotifier;

namespace flight_memo_list_detail {
[[nodiscard]] std::shared_ptr<FlightMemoListNotifier> makeListNotifier(Ref ref);
} // namespace flight_memo_list_detail

// The history's actions and those of a past memo's view.
class FlightMemoListNotifier final
{
public:
    explicit FlightMemoListNotifier(Ref ref) : _ref(std::move(ref)) {}

    void setPage(int page);
    // Pulls the page back into [1, pages] once there are pages.
    void clampPage();
    void tick(int page, qint64 id, bool ticked);
    void tickPage(int page, const QList<qint64> &pageIds, bool ticked);
    // The ticked ids of pages 1 to the number of pages, in page order.
    [[nodiscard]] QList<qint64> selectedIds() const;
    // The stored memos among `ids`, in stored order.
    [[nodiscard]] QList<FlightMemo> memosOf(const QList<qint64> &ids) const;
    // Deletes on the server; once accepted, every page's selection is emptied.
    [[nodiscard]] QCoro::Task<> deleteMemos(QList<qint64> ids);
    // The view's "削除": deletes the memo and, once that has ended, closes the view.
    [[nodiscard]] QCoro::Task<> deleteViewedMemo(qint64 id);

private:
    Ref _ref;
};

// Lives for the whole run: it holds nothing but its reference.
inline constexpr Provider<std::shared_ptr<FlightMemoListNotifier>> flightMemoListNotifierProvider{
    &flight_memo_list_detail::makeListNotifier};

} // namespace hv
