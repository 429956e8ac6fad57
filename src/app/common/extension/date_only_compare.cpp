/*
 * Tests two date-times for one calendar date; two null ones match.
 */
#include "common/extension/date_only_compare.h"

namespace hv {

bool DateOnlyCompare::isSameDate(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date();
}

} // namespace hv
