#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "platform/object_store/schema.h"

namespace hv {

// A prefecture, stored under its code read as a number ("01" has id 1), so id order is the numeric
// order of the codes.
struct Prefecture final {
    QString prefectureCode{};
    QString prefectureName{};

    static constexpr std::string_view typeName = "Prefecture";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Prefecture::prefectureCode, "prefectureCode"),
                          field(&Prefecture::prefectureName, "prefectureName")};
    }
};

// The prefecture change list. latestUpdatedAt is passed back unchanged as the next since-time.
struct ApiPrefectures final {
    ConstList<std::shared_ptr<Prefecture>> prefectures{};
    std::optional<ConstList<QString>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiPrefectures";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiPrefectures::prefectures, "prefectures"),
                          field(&ApiPrefectures::deletedIds, "deletedIds"),
                          field(&ApiPrefectures::latestUpdatedAt, "latestUpdatedAt")};
    }
};

// Id: the code as a decimal number; any other code gets a new id at every write.
const Schema<Prefecture> &prefectureSchema();

} // namespace hv
