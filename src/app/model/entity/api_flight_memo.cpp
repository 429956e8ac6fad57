#include "model/entity/api_flight_memo.h"

namespace hv {

ApiFlightMemo ApiFlightMemo::today(MemoLocation location, const Clock &clock)
{
    // Midnight is made from the date, never by subtracting the time of day, which is wrong on the days a
    // daylight-saving change shortens or lengthens.
    return ApiFlightMemo{.flightMemoId = std::nullopt,
                         .location = std::move(location),
                         .takeoffDate = clock.now().date().startOfDay(Qt::LocalTime),
                         .remarks = {},
                         .destinations = {}};
}

} // namespace hv
