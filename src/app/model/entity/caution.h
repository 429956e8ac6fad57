#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/file_detail.h"

namespace hv {

// A hazard note tied to one point on the map. Every field may be missing: the map's add action opens the
// form with a caution that holds only its two positions. Compared by identity.
struct Caution final {
    std::optional<qint64> cautionId{};
    std::optional<QString> cautionName{};
    std::optional<QString> remarks{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<DegMinSec> latitudeDms{};
    std::optional<DegMinSec> longitudeDms{};
    std::optional<ConstList<std::shared_ptr<FileDetail>>> cautionVicinityPhotoFiles{};
    std::optional<ConstList<std::shared_ptr<FileDetail>>> cautionReferenceFiles{};

    static constexpr std::string_view typeName = "Caution";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Caution::cautionId, "cautionId"),
                          field(&Caution::cautionName, "cautionName"),
                          field(&Caution::remarks, "remarks"),
                          field(&Caution::latitude, "latitude"),
                          field(&Caution::longitude, "longitude"),
                          field(&Caution::latitudeDms, "latitudeDms"),
                          field(&Caution::longitudeDms, "longitudeDms"),
                          field(&Caution::cautionVicinityPhotoFiles, "cautionVicinityPhotoFiles"),
                          field(&Caution::cautionReferenceFiles, "cautionReferenceFiles")};
    }
};

// The caution change list. A reply without "cautions" fails as a whole, so nothing of it is stored.
struct ApiCautions final {
    ConstList<std::shared_ptr<Caution>> cautions{};
    std::optional<ConstList<qint64>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiCautions";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiCautions::cautions, "cautions"), field(&ApiCautions::deletedIds, "deletedIds"),
                          field(&ApiCautions::latestUpdatedAt, "latestUpdatedAt")};
    }
};

} // namespace hv
