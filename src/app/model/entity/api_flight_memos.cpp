#include "model/entity/api_flight_memos.h"

#include <algorithm>

#include "common/extension/date_only_compare.h"

namespace hv {

std::optional<FlightMemo> ApiFlightMemos::currentFlightMemo(const Clock &clock) const
{
    const QDateTime now = clock.now();
    const auto found = std::find_if(flightMemos.begin(), flightMemos.end(), [&](const FlightMemo &memo) {
        return DateOnlyCompare::isSameDate(memo.takeoffDate, now);
    });
    if (found == flightMemos.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<FlightMemo> ApiFlightMemos::memoOfDay(const QDateTime &day) const
{
    const QDate date = day.toLocalTime().date();
    const auto found = std::find_if(flightMemos.begin(), flightMemos.end(), [&date](const FlightMemo &memo) {
        return memo.takeoffDate.toLocalTime().date() == date;
    });
    if (found == flightMemos.end()) {
        return std::nullopt;
    }
    return *found;
}

QList<FlightMemo> ApiFlightMemos::flightMemoWithoutToday(const Clock &clock) const
{
    const QDateTime now = clock.now();
    QList<FlightMemo> history;
    std::copy_if(flightMemos.begin(), flightMemos.end(), std::back_inserter(history),
                 [&](const FlightMemo &memo) { return !DateOnlyCompare::isSameDate(memo.takeoffDate, now); });
    return history;
}

} // namespace hv
