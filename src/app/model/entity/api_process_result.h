#pragma once

#include <string_view>
#include <tuple>

#include "common/util/record.h"

namespace hv {

// The reply of the account change and deletion requests.
struct ApiProcessResult final {
    bool success = false;

    static constexpr std::string_view typeName = "ApiProcessResult";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiProcessResult::success, "success")}; }
};

} // namespace hv
