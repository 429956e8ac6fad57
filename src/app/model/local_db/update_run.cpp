#include "model/local_db/update_run.h"

#include <stdexcept>

#include "common/util/date_time_text.h"
#include "state/shared_preference.h"

namespace hv::detail {

ProviderContainer &UpdateRun::scope() const
{
    if (!container) {
        throw std::logic_error("the provider container has ended");
    }
    return *container;
}

void UpdateRun::raise(bool SetupLocalDbState::*flag)
{
    if (flag == &SetupLocalDbState::hasError) {
        hasError = true;
    }
    if (mounted()) {
        notifier->raise(flag);
    }
}

QString UpdateRun::latestUpdatedAt(QStringView key) const
{
    const std::optional<QString> stored = SharedPreference::getString(key);
    if (stored && !stored->isEmpty()) {
        return *stored;
    }
    return oneMonthBefore(scope().clock().now().toLocalTime().date());
}

QString oneMonthBefore(QDate today)
{
    // Same day number in the previous month, carried over like a calendar would: never clamped, so 31 March
    // gives 3 March (2 March in a leap year). Printed from the date: local midnight may not exist.
    const int year = today.month() == 1 ? today.year() - 1 : today.year();
    const int month = today.month() == 1 ? 12 : today.month() - 1;
    const QDate date = QDate(year, month, 1).addDays(today.day() - 1);
    return date.toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00.000");
}

} // namespace hv::detail
