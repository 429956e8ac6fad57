#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/extension/num_extension.h"
#include "common/util/record.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"

namespace hv {

// The town level below a town1, stored under the address-code id of its 11-character code.
struct Town2 final {
    QString town2Code{};
    QString town1Code{};
    std::optional<QString> town2Name{};
    std::optional<QString> town2NameRuby{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};

    static constexpr std::string_view typeName = "Town2";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Town2::town2Code, "town2Code"), field(&Town2::town1Code, "town1Code"),
                          field(&Town2::town2Name, "town2Name"), field(&Town2::town2NameRuby, "town2NameRuby"),
                          field(&Town2::latitude, "latitude"),   field(&Town2::longitude, "longitude")};
    }

    // Whether the address search can show the town on the map.
    [[nodiscard]] bool isValidLatitudeLongitude() const
    {
        return NumExtension::isValidLatitudeLongitude(latitude, longitude);
    }

    // The town2s whose town1Code is exactly this text.
    [[nodiscard]] static Filter town1CodeEqualTo(QString code);
};

// The town2 change list. latestUpdatedAt is passed back unchanged as the next since-time.
struct ApiTown2Diff final {
    ConstList<std::shared_ptr<Town2>> town2s{};
    std::optional<ConstList<QString>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiTown2Diff";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiTown2Diff::town2s, "town2s"), field(&ApiTown2Diff::deletedIds, "deletedIds"),
                          field(&ApiTown2Diff::latestUpdatedAt, "latestUpdatedAt")};
    }
};

// One page of town2s; nextPage is null on the last page.
struct ApiTown2 final {
    ConstList<std::shared_ptr<Town2>> town2s{};
    qint64 page = 0;
    std::optional<qint64> nextPage{};

    static constexpr std::string_view typeName = "ApiTown2";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiTown2::town2s, "town2s"), field(&ApiTown2::page, "page"),
                          field(&ApiTown2::nextPage, "nextPage")};
    }
};

// Id: addressCodeId of town2Code, so a code that is neither a number nor packable fails the put.
const Schema<Town2> &town2Schema();

} // namespace hv
