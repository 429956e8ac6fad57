#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/constant/user_role.h"
#include "common/util/record.h"
#include "model/entity/account_attribute.h"
#include "model/entity/location.h"

namespace hv {

// An account as the server lists it, and the logged-in user. Compared by identity. Only
// accountAttribute changes after construction: the logged-in user's attribute, base and groups are
// completed in place once they are loaded.
struct User final {
    QString userId{};
    QString companyId{};
    QString role{}; // a UserRole code
    std::optional<QString> updatedAt{};
    std::optional<AccountAttribute> accountAttribute{};

    static constexpr std::string_view typeName = "User";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&User::userId, "userId"), field(&User::companyId, "companyId"),
                          field(&User::role, "role"), field(&User::updatedAt, "updatedAt"),
                          field(&User::accountAttribute, "accountAttribute")};
    }

    [[nodiscard]] UserRole authority() const { return userRoleFrom(role); }
    // The base of the user's attribute, or null.
    [[nodiscard]] std::shared_ptr<Location> location() const
    {
        return accountAttribute ? accountAttribute->location : nullptr;
    }

    // False for no user.
    [[nodiscard]] static bool isSystemAdmin(const User *user)
    {
        return user && user->authority() == UserRole::systemAdmin;
    }
    // Nobody logged in: empty ids and role, no attribute.
    [[nodiscard]] static std::shared_ptr<User> emptyUser() { return std::make_shared<User>(); }
};

// The reply of the user list.
struct ApiUser final {
    std::optional<ConstList<std::shared_ptr<User>>> users{};

    static constexpr std::string_view typeName = "ApiUser";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields() { return std::tuple{field(&ApiUser::users, "users")}; }
};

} // namespace hv
