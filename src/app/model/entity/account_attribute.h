#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QString>

#include "common/util/record.h"
#include "model/entity/location.h"
#include "model/entity/location_group.h"

namespace hv {

// Ties users to a base and to two groups of bases: the group whose rendezvous points they see and the
// group a cs user manages. The base and the groups are plain records, so two attributes decoded from
// the same JSON are equal only while none of them is set. Its JSON form is also the stored
// "account_attributes" preference.
struct AccountAttribute final {
    qint64 accountAttributeId = 0;
    QString accountAttributeName{};
    std::shared_ptr<Location> location{};
    std::shared_ptr<LocationGroup> rendezvousPointDisplayGroup{};
    std::shared_ptr<LocationGroup> csManagementGroup{};

    static constexpr std::string_view typeName = "AccountAttribute";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&AccountAttribute::accountAttributeId, "accountAttributeId"),
                          field(&AccountAttribute::accountAttributeName, "accountAttributeName"),
                          field(&AccountAttribute::location, "location"),
                          field(&AccountAttribute::rendezvousPointDisplayGroup, "rendezvousPointDisplayGroup"),
                          field(&AccountAttribute::csManagementGroup, "csManagementGroup")};
    }

    // attribute.copyWith(&AccountAttribute::location, nullptr) clears the base; a member not given
    // keeps its value.
    template <typename... Changes>
    [[nodiscard]] AccountAttribute copyWith(Changes &&...changes) const
    {
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

// The reply of the attribute list.
struct ApiAccountAttribute final {
    std::optional<ConstList<AccountAttribute>> accountAttributes{};

    static constexpr std::string_view typeName = "ApiAccountAttribute";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&ApiAccountAttribute::accountAttributes, "accountAttributes")};
    }
};

} // namespace hv
