#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QList>

#include "common/util/record.h"
#include "model/entity/flight_memo.h"
#include "platform/system_clock.h"

namespace hv {

// The stored memos of one base, latest day first, split into today's memo and the history. Each call
// reads the clock once, so right after midnight yesterday's memo moves to the history.
struct ApiFlightMemos final {
    ConstList<FlightMemo> flightMemos{};

    static constexpr std::string_view typeName = "ApiFlightMemos";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiFlightMemos::flightMemos, "flightMemos")}; }

    // The first memo dated on the clock's current local day, if any.
    [[nodiscard]] std::optional<FlightMemo> currentFlightMemo(const Clock &clock = systemClock()) const;
    // The first memo dated on the local day of `day`, if any.
    [[nodiscard]] std::optional<FlightMemo> memoOfDay(const QDateTime &day) const;
    // Every memo not dated on the current day, in list order. Further memos of today are in neither.
    [[nodiscard]] QList<FlightMemo> flightMemoWithoutToday(const Clock &clock = systemClock()) const;
};

// The flight-memo change list. Every key is required: a reply without one stores nothing.
struct ApiFlightMemosDiff final {
    QString latestUpdatedAt{};
    ConstList<FlightMemo> flightMemos{};
    ConstList<qint64> deletedIds{};

    static constexpr std::string_view typeName = "ApiFlightMemosDiff";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiFlightMemosDiff::latestUpdatedAt, "latestUpdatedAt"),
                          field(&ApiFlightMemosDiff::flightMemos, "flightMemos"),
                          field(&ApiFlightMemosDiff::deletedIds, "deletedIds")};
    }
};

} // namespace hv
