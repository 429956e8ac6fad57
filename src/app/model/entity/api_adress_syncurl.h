#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The URLs of the address archive. The name's spelling is the server's.
struct ApiAdressSyncurl final {
    ConstList<QString> urlList{};

    static constexpr std::string_view typeName = "ApiAdressSyncurl";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiAdressSyncurl::urlList, "urlList")}; }
};

} // namespace hv
