#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The reply of the version check. An absent mustUpdate means the update is not mandatory.
struct AppVersion final {
    QString version{};
    std::optional<bool> mustUpdate{};
    QString appDownloadUrl{};

    static constexpr std::string_view typeName = "AppVersion";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&AppVersion::version, "version"), field(&AppVersion::mustUpdate, "mustUpdate"),
                          field(&AppVersion::appDownloadUrl, "appDownloadUrl")};
    }
};

} // namespace hv
