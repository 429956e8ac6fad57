#pragma once

#include <string_view>
#include <tuple>

#include "common/util/record.h"

namespace hv {

// The ids of the rendezvous points a bulk deletion removed, and of those it did not.
struct ApiBulkDeleteRendezvousPointsResult final {
    ConstList<qint64> success{};
    ConstList<qint64> failure{};

    static constexpr std::string_view typeName = "ApiBulkDeleteRendezvousPointsResult";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiBulkDeleteRendezvousPointsResult::success, "success"),
                          field(&ApiBulkDeleteRendezvousPointsResult::failure, "failure")};
    }
};

} // namespace hv
