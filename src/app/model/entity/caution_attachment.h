#pragma once

#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// One attached file of a caution as the attachment folders keep it; `path` is null until a downloaded
// copy is stored. The store sets `id` on the first write. CautionFile rows track reference documents,
// CautionImage rows vicinity photographs; the two never share a collection.
template <class Kind>
struct CautionAttachment final {
    // The store's automatic-id marker until the row is first written.
    qint64 id = std::numeric_limits<qint64>::min();
    std::optional<QString> fileId{};
    std::optional<QString> url{};
    std::optional<QString> fileName{};
    std::optional<qint64> cautionId{};
    std::optional<QString> cautionName{};
    std::optional<QString> path{};

    static constexpr std::string_view typeName = Kind::typeName;
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        using R = CautionAttachment;
        return std::tuple{field(&R::id, "id"),
                          field(&R::fileId, "fileId"),
                          field(&R::url, "url"),
                          field(&R::fileName, "fileName"),
                          field(&R::cautionId, "cautionId"),
                          field(&R::cautionName, "cautionName"),
                          field(&R::path, "path")};
    }
};

struct CautionFileKind {
    static constexpr std::string_view typeName = "CautionFile";
};
struct CautionImageKind {
    static constexpr std::string_view typeName = "CautionImage";
};

using CautionFile = CautionAttachment<CautionFileKind>;
using CautionImage = CautionAttachment<CautionImageKind>;

} // namespace hv
