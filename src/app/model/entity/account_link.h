#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// A user's link to an account attribute; name and id are null when the user has none.
struct AccountLink final {
    QString userId{};
    std::optional<QString> accountAttributeName{};
    std::optional<qint64> accountAttributeId{};

    static constexpr std::string_view typeName = "AccountLink";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&AccountLink::userId, "userId"),
                          field(&AccountLink::accountAttributeName, "accountAttributeName"),
                          field(&AccountLink::accountAttributeId, "accountAttributeId")};
    }
};

// The reply of the link list.
struct ApiAccountLink final {
    std::optional<ConstList<AccountLink>> accountDetails{};

    static constexpr std::string_view typeName = "ApiAccountLink";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiAccountLink::accountDetails, "accountDetails")}; }
};

// The body that links a user to an attribute; a null id unlinks and is sent as JSON null.
struct AddAccountLinkEntity final {
    QString userId{};
    std::optional<qint64> accountAttributeId{};

    static constexpr std::string_view typeName = "AddAccountLinkEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&AddAccountLinkEntity::userId, "userId"),
                          field(&AddAccountLinkEntity::accountAttributeId, "accountAttributeId")};
    }
};

} // namespace hv
