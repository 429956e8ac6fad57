#pragma once

#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// One attached file of a rendezvous point as the attachment folders keep it: where it came from, the
// names of the point's folder it was stored under, and where the downloaded copy lies (null until one
// is stored). Rows are changed in place: the store sets `id` on the first write, the attachment folders
// set `path` and the three names. RendezvousPointFile rows track reference documents,
// RendezvousPointImage rows vicinity photographs; the two never share a collection.
template <class Kind>
struct RendezvousPointAttachment final {
    // The store's automatic-id marker until the row is first written.
    qint64 id = std::numeric_limits<qint64>::min();
    std::optional<QString> fileId{};
    std::optional<QString> url{};
    std::optional<QString> fileName{};
    std::optional<QString> locationName{};
    std::optional<QString> rendezvousPointName{};
    std::optional<QString> gpsNumber{};
    std::optional<QString> path{};

    static constexpr std::string_view typeName = Kind::typeName;
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        using R = RendezvousPointAttachment;
        return std::tuple{field(&R::id, "id"),
                          field(&R::fileId, "fileId"),
                          field(&R::url, "url"),
                          field(&R::fileName, "fileName"),
                          field(&R::locationName, "locationName"),
                          field(&R::rendezvousPointName, "rendezvousPointName"),
                          field(&R::gpsNumber, "gpsNumber"),
                          field(&R::path, "path")};
    }
};

struct RendezvousPointFileKind {
    static constexpr std::string_view typeName = "RendezvousPointFile";
};
struct RendezvousPointImageKind {
    static constexpr std::string_view typeName = "RendezvousPointImage";
};

using RendezvousPointFile = RendezvousPointAttachment<RendezvousPointFileKind>;
using RendezvousPointImage = RendezvousPointAttachment<RendezvousPointImageKind>;

} // namespace hv
