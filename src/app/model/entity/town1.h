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

// The first town level below a city, stored under the address-code id of its 8-character code.
struct Town1 final {
    QString town1Code{};
    QString cityCode{};
    QString town1Name{};
    QString town1NameRuby{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};

    static constexpr std::string_view typeName = "Town1";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&Town1::town1Code, "town1Code"), field(&Town1::cityCode, "cityCode"),
                          field(&Town1::town1Name, "town1Name"), field(&Town1::town1NameRuby, "town1NameRuby"),
                          field(&Town1::latitude, "latitude"),   field(&Town1::longitude, "longitude")};
    }

    // Whether the address search can show the town on the map.
    [[nodiscard]] bool isValidLatitudeLongitude() const
    {
        return NumExtension::isValidLatitudeLongitude(latitude, longitude);
    }

    // The town1s whose cityCode is exactly this text.
    [[nodiscard]] static Filter cityCodeEqualTo(QString code);
};

// The town1 change list. latestUpdatedAt is passed back unchanged as the next since-time.
struct ApiTown1Diff final {
    ConstList<std::shared_ptr<Town1>> town1s{};
    std::optional<ConstList<QString>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiTown1Diff";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiTown1Diff::town1s, "town1s"), field(&ApiTown1Diff::deletedIds, "deletedIds"),
                          field(&ApiTown1Diff::latestUpdatedAt, "latestUpdatedAt")};
    }
};

// One page of town1s; nextPage is null on the last page.
struct ApiTown1 final {
    ConstList<std::shared_ptr<Town1>> town1s{};
    qint64 page = 0;
    std::optional<qint64> nextPage{};

    static constexpr std::string_view typeName = "ApiTown1";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiTown1::town1s, "town1s"), field(&ApiTown1::page, "page"),
                          field(&ApiTown1::nextPage, "nextPage")};
    }
};

// Id: addressCodeId of town1Code, so a code that is neither a number nor packable fails the put.
const Schema<Town1> &town1Schema();

} // namespace hv
