#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QString>

#include "common/util/record.h"
#include "model/entity/destination.h"
#include "model/entity/memo_location.h"
#include "platform/system_clock.h"

namespace hv {

// The flight memo being edited, and the body that saves it (a null id creates the memo). `takeoffDate`
// goes out as local ISO-8601 text without a zone, unlike the stored memo's UTC form.
struct ApiFlightMemo final {
    std::optional<qint64> flightMemoId{};
    MemoLocation location{};
    QDateTime takeoffDate{};
    QString remarks{};
    ConstList<Destination> destinations{};

    static constexpr std::string_view typeName = "ApiFlightMemo";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiFlightMemo::flightMemoId, "flightMemoId"),
                          field(&ApiFlightMemo::location, "location"),
                          field(&ApiFlightMemo::takeoffDate, "takeoffDate"), field(&ApiFlightMemo::remarks, "remarks"),
                          field(&ApiFlightMemo::destinations, "destinations")};
    }

    // A new, unsaved memo from the base, dated local midnight of the clock's current day.
    [[nodiscard]] static ApiFlightMemo today(MemoLocation location, const Clock &clock = systemClock());

    template <typename... Changes>
    [[nodiscard]] ApiFlightMemo copyWith(Changes &&...changes) const
    {
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

} // namespace hv
