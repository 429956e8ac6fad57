#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The server's ids of the attachments of one RP.csv row, sent back unchanged with the CSV upload.
struct UploadResultEntity final {
    qint64 csvRowNumber = 0;
    ConstList<QString> referenceFileIds{};
    ConstList<QString> vicinityPhotoFileIds{};

    static constexpr std::string_view typeName = "UploadResultEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&UploadResultEntity::csvRowNumber, "csvRowNumber"),
                          field(&UploadResultEntity::referenceFileIds, "referenceFileIds"),
                          field(&UploadResultEntity::vicinityPhotoFileIds, "vicinityPhotoFileIds")};
    }
};

// The reply of the attachment archive upload.
struct ApiUploadResultEntities final {
    ConstList<UploadResultEntity> uploadResults{};

    static constexpr std::string_view typeName = "ApiUploadResultEntities";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiUploadResultEntities::uploadResults, "uploadResults")};
    }
};

} // namespace hv
