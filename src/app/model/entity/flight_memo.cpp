/*
 * Formats a memo's takeoff date for display by handing it to DateFormatter.
 */
#include "model/entity/flight_memo.h"

#include "common/util/date_formatter.h"

namespace hv {

QString FlightMemo::takeoffDateString() const
{
    return DateFormatter::dateStringForViewFromDateTime(takeoffDate);
}

} // namespace hv
