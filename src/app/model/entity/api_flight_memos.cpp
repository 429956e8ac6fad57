/*
 * Picks memos out of a base's list by local day: the first of today, the first of a given day, or
 * those of other days. The results are copies, so they do not depend on the list afterwards.
 */
#include "model/entity/api_flight_memos.h"

#include <algorithm>

#include "common/extension/date_only_compare.h"

namespace hv {

namespace {

template <class Matches>
std::optional<FlightMemo> firstMemo(const ConstList<FlightMemo> &memos, Matches matches)
{
    // Stops at the first match, so list order decides between several memos of one day.
    const auto found = std::find_if(memos.begin(), memos.end(), matches);
    if (found == memos.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

std::optional<FlightMemo> ApiFlightMemos::currentFlightMemo(const Clock &clock) const
{
    const QDateTime now = clock.now();
    return firstMemo(flightMemos,
                     [&now](const FlightMemo &memo) { return DateOnlyCompare::isSameDate(memo.takeoffDate, now); });
}

std::optional<FlightMemo> ApiFlightMemos::memoOfDay(const QDateTime &day) const
{
    // Both sides are converted to local time before the dates are compared: in a UTC+9 zone, 15:00
    // UTC already belongs to the next day.
    const QDate date = day.toLocalTime().date();
    return firstMemo(flightMemos,
                     [&date](const FlightMemo &memo) { return memo.takeoffDate.toLocalTime().date() == date; });
}

QList<FlightMemo> ApiFlightMemos::flightMemoWithoutToday(const Clock &clock) const
{
    // Read once before the loop, so the whole list is judged against the same day even if midnight
    // passes meanwhile.
    const QDateTime now = clock.now();
    QList<FlightMemo> history;
    std::copy_if(flightMemos.begin(), flightMemos.end(), std::back_inserter(history),
                 [&](const FlightMemo &memo) { return !DateOnlyCompare::isSameDate(memo.takeoffDate, now); });
    return history;
}

} // namespace hv
