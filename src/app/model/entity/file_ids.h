#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The reply of an attachment upload: the kind of file sent, echoed (0 rendezvous-point photo,
// 1 rendezvous-point document, 2 caution photo, 3 caution document), and the server's ids of the files.
struct FileIds final {
    qint64 fileType = 0;
    ConstList<QString> fileIds{};

    static constexpr std::string_view typeName = "FileIds";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&FileIds::fileType, "fileType"), field(&FileIds::fileIds, "fileIds")};
    }
};

} // namespace hv
