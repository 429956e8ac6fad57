#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "model/entity/rendezvous_point.h"

namespace hv {

// A server search for rendezvous points, one page at a time. Compared by identity; the list changes
// `page` and searches again when the requested page lies beyond the last one.
struct RendezvousPointSearch final {
    // From 1.
    qint64 page = 1;
    std::optional<qint64> locationGroupId{};
    std::optional<qint64> locationId{};
    std::optional<QString> gpsNumber{};
    std::optional<QString> fireHeadquarters{};
    std::optional<QString> rendezvousPointName{};
    std::optional<QString> address{};
    // A state code; no caller sets it, so it always goes out as null.
    std::optional<qint64> rendezvousPointStatus{};
    // 0 the server's order, 3 by GPS number ascending, 4 descending.
    qint64 sortType = 0;

    static constexpr std::string_view typeName = "RendezvousPointSearch";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        using R = RendezvousPointSearch;
        return std::tuple{field(&R::page, "page"),
                          field(&R::locationGroupId, "locationGroupId"),
                          field(&R::locationId, "locationId"),
                          field(&R::gpsNumber, "gpsNumber"),
                          field(&R::fireHeadquarters, "fireHeadquarters"),
                          field(&R::rendezvousPointName, "rendezvousPointName"),
                          field(&R::address, "address"),
                          field(&R::rendezvousPointStatus, "rendezvousPointStatus"),
                          field(&R::sortType, "sortType")};
    }

    // The lines logged before a list search, without sortType. The layout, "addredd" included, is the
    // one the log readers know.
    [[nodiscard]] QString debugToString() const;
};

// One page of search results.
struct ApiSearchRendezvousPoint final {
    qint64 page = 0;
    qint64 totalPages = 0;
    ConstList<std::shared_ptr<RendezvousPoint>> rendezvousPoints{};

    static constexpr std::string_view typeName = "ApiSearchRendezvousPoint";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiSearchRendezvousPoint::page, "page"),
                          field(&ApiSearchRendezvousPoint::totalPages, "totalPages"),
                          field(&ApiSearchRendezvousPoint::rendezvousPoints, "rendezvousPoints")};
    }
};

// The rendezvous-point change list, and the reply of the bulk registration. A reply without
// "rendezvousPoints" fails as a whole, so nothing of it is stored.
struct ApiRendezvousPoints final {
    ConstList<std::shared_ptr<RendezvousPoint>> rendezvousPoints{};
    std::optional<ConstList<qint64>> deletedIds{};
    std::optional<QString> latestUpdatedAt{};

    static constexpr std::string_view typeName = "ApiRendezvousPoints";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiRendezvousPoints::rendezvousPoints, "rendezvousPoints"),
                          field(&ApiRendezvousPoints::deletedIds, "deletedIds"),
                          field(&ApiRendezvousPoints::latestUpdatedAt, "latestUpdatedAt")};
    }
};

} // namespace hv
