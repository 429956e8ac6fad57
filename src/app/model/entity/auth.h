#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The token reply of the authorization server, and the session the application keeps (online, offline
// with an empty token, or restored at start-up). Every key is optional. The token never appears in the
// text form; the JSON form keeps it and must not be logged.
struct Auth final {
    std::optional<QString> accessToken{};
    std::optional<qint64> expiresIn{};
    std::optional<QString> tokenType{};
    std::optional<QString> companyId{};
    std::optional<QString> userId{};
    std::optional<QString> role{}; // a UserRole code

    static constexpr std::string_view typeName = "Auth";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&Auth::accessToken, "accessToken", {.key = "access_token", .secret = true}),
                          field(&Auth::expiresIn, "expiresIn", {.key = "expires_in"}),
                          field(&Auth::tokenType, "tokenType", {.key = "token_type"}),
                          field(&Auth::companyId, "companyId", {.key = "company_id"}),
                          field(&Auth::userId, "userId", {.key = "user_id"}),
                          field(&Auth::role, "role")};
    }
};

} // namespace hv
