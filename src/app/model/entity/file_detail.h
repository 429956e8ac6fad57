#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// A downloadable attachment of a rendezvous point or a caution. All fields null is the default
// element of a stored file list. A file just uploaded has no url yet.
struct FileDetail final {
    std::optional<QString> fileId{};
    std::optional<QString> url{};
    std::optional<QString> fileName{};

    static constexpr std::string_view typeName = "FileDetail";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&FileDetail::fileId, "fileId"), field(&FileDetail::url, "url"),
                          field(&FileDetail::fileName, "fileName")};
    }
};

} // namespace hv
