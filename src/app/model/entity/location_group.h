#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "model/entity/location.h"

namespace hv {

// The short copy of a base that a stored group keeps, since a collection cannot hold records of another
// collection. Stored only, never sent or received.
struct EmbeddedLocation final {
    std::optional<qint64> locationId{};
    std::optional<QString> locationName{};
    std::optional<QString> prefectureCode{};
    std::optional<QString> prefectureName{};

    static constexpr std::string_view typeName = "EmbeddedLocation";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&EmbeddedLocation::locationId, "locationId"),
                          field(&EmbeddedLocation::locationName, "locationName"),
                          field(&EmbeddedLocation::prefectureCode, "prefectureCode"),
                          field(&EmbeddedLocation::prefectureName, "prefectureName")};
    }
};

// A named group of bases: a rendezvous-point display group, a cs management group, or both. The server
// sends the bases in full (`locations`); the store keeps their short copies (`embeddedLocation`), so a
// group read from the store has null `locations`. Compared by identity; screens match groups by id.
struct LocationGroup final {
    qint64 locationGroupId = 0;
    QString locationGroupName{};
    std::optional<bool> isRendezvousPointDisplayGroup{};
    std::optional<bool> isCsManagementGroup{};
    std::optional<ConstList<std::shared_ptr<Location>>> locations{};
    // Not part of the JSON form.
    std::optional<ConstList<EmbeddedLocation>> embeddedLocation{};

    static constexpr std::string_view typeName = "LocationGroup";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&LocationGroup::locationGroupId, "locationGroupId"),
                          field(&LocationGroup::locationGroupName, "locationGroupName"),
                          field(&LocationGroup::isRendezvousPointDisplayGroup, "isRendezvousPointDisplayGroup"),
                          field(&LocationGroup::isCsManagementGroup, "isCsManagementGroup"),
                          field(&LocationGroup::locations, "locations")};
    }

    // Copies each received base into `embeddedLocation`, in order; null `locations` gives null. Run on
    // every received group before it is stored.
    void setEmbeddedLocation();
};

// "RP情報利用拠点/CS管理拠点" for both flags, the one name for one flag, the empty text for none; a null
// flag counts as false.
[[nodiscard]] QString groupTypeDisplayName(const LocationGroup &group);
// As groupTypeDisplayName, with a line break after the slash.
[[nodiscard]] QString groupTypeDisplayNameForMultiLine(const LocationGroup &group);

// The reply of the group list and of the group change list. A null list counts as empty.
struct ApiLocationGroup final {
    std::optional<ConstList<std::shared_ptr<LocationGroup>>> locationGroups{};
    std::optional<ConstList<qint64>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiLocationGroup";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiLocationGroup::locationGroups, "locationGroups"),
                          field(&ApiLocationGroup::deletedIds, "deletedIds"),
                          field(&ApiLocationGroup::latestUpdatedAt, "latestUpdatedAt")};
    }
};

} // namespace hv
