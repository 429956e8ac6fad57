#pragma once

#include <string_view>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "common/util/record.h"
#include "model/entity/destination.h"
#include "model/entity/memo_location.h"
#include "model/entity/utc_converter.h"

namespace hv {

// The plan of one day's flights from a base, as stored. `takeoffDate` is local midnight of the memo's
// day. The one stored value record: the store hands it back by value.
struct FlightMemo final {
    qint64 flightMemoId = 0;
    MemoLocation location{};
    QDateTime takeoffDate{};
    QString remarks{};
    // In flying order.
    ConstList<Destination> destinations{};

    static constexpr std::string_view typeName = "FlightMemo";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&FlightMemo::flightMemoId, "flightMemoId"), field(&FlightMemo::location, "location"),
                          field<UtcConverter>(&FlightMemo::takeoffDate, "takeoffDate"),
                          field(&FlightMemo::remarks, "remarks"), field(&FlightMemo::destinations, "destinations")};
    }

    // yyyy/MM/dd, as the history lists it.
    [[nodiscard]] QString takeoffDateString() const;
};

} // namespace hv
