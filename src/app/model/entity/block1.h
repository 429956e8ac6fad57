#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>
#include <QStringView>

#include "common/util/record.h"
#include "model/entity/block1_part.h"

namespace hv {

// An address block as received (archive row or change list); stored only as one of the five
// partition records.
struct Block1 final {
    QString block1Code{};
    QString town2Code{};
    QString block1Name{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};

    static constexpr std::string_view typeName = "Block1";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Block1::block1Code, "block1Code"), field(&Block1::town2Code, "town2Code"),
                          field(&Block1::block1Name, "block1Name"), field(&Block1::latitude, "latitude"),
                          field(&Block1::longitude, "longitude")};
    }

    // One archive row: block1Code,block1Name,longitude,latitude,town2Code[,ignored...], split at every
    // "," with no quoting; texts are kept as they stand. Throws std::out_of_range for fewer than five
    // fields and FormatError for a coordinate that is not a number.
    [[nodiscard]] static Block1 fromCSV(QStringView line);

    // The record for the collection of the town2 code's partition, or nothing (with a debug line) when
    // the code has none.
    [[nodiscard]] std::optional<Block1PartRecord> convertToSubIsarEntity() const;
};

// One page of the block change list; nextPage is null on the last page. latestUpdatedAt is passed
// back unchanged as the next since-time.
struct ApiBlock1Diff final {
    ConstList<std::shared_ptr<Block1>> block1s{};
    std::optional<ConstList<QString>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};
    qint64 page = 0;
    std::optional<qint64> nextPage{};

    static constexpr std::string_view typeName = "ApiBlock1Diff";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiBlock1Diff::block1s, "block1s"), field(&ApiBlock1Diff::deletedIds, "deletedIds"),
                          field(&ApiBlock1Diff::latestUpdatedAt, "latestUpdatedAt"),
                          field(&ApiBlock1Diff::page, "page"), field(&ApiBlock1Diff::nextPage, "nextPage")};
    }
};

} // namespace hv
