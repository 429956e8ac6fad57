#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QList>
#include <QString>

#include "common/util/record.h"
#include "model/entity/deg_min_sec.h"
#include "model/entity/editing_caution_entity.h"

namespace hv {

// The texts of the caution form's name and remarks fields at the moment of saving, as typed.
struct CautionFormTexts final {
    QString cautionName{};
    QString remarks{};
};

// The body that creates (null id) or changes a caution.
struct AddModifyCautionEntity final {
    std::optional<qint64> cautionId{};
    QString cautionName{};
    QString remarks{};
    DegMinSec latitudeDms{};
    DegMinSec longitudeDms{};
    ConstList<QString> cautionVicinityPhotoFileIds{};
    ConstList<QString> cautionReferenceFileIds{};

    static constexpr std::string_view typeName = "AddModifyCautionEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = AddModifyCautionEntity;
        return std::tuple{field(&R::cautionId, "cautionId"),
                          field(&R::cautionName, "cautionName"),
                          field(&R::remarks, "remarks"),
                          field(&R::latitudeDms, "latitudeDms"),
                          field(&R::longitudeDms, "longitudeDms"),
                          field(&R::cautionVicinityPhotoFileIds, "cautionVicinityPhotoFileIds"),
                          field(&R::cautionReferenceFileIds, "cautionReferenceFileIds")};
    }

    // The body built when the user saves.
    [[nodiscard]] static AddModifyCautionEntity fromEditingCautionEntity(const EditingCautionEntity &state,
                                                                         const CautionFormTexts &texts,
                                                                         QList<QString> vicinityPhotoFileIds,
                                                                         QList<QString> referenceFileIds);
};

} // namespace hv
