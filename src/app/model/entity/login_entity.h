#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The body of the password-grant token request, sent form-encoded in field order (write it with
// toJsonFields, never through QJsonObject, which sorts). The caller supplies the client id and the
// installation's client secret. Password and secret never appear in the text form; the JSON form
// keeps them and must not be logged.
struct LoginEntity final {
    QString companyId{};
    QString username{};
    QString password{};
    QString grantType = QStringLiteral("password");
    QString clientId{};
    QString clientSecret{};

    static constexpr std::string_view typeName = "LoginEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&LoginEntity::companyId, "companyId", {.key = "company_id"}),
                          field(&LoginEntity::username, "username"),
                          field(&LoginEntity::password, "password", {.secret = true}),
                          field(&LoginEntity::grantType, "grantType", {.key = "grant_type"}),
                          field(&LoginEntity::clientId, "clientId", {.key = "client_id"}),
                          field(&LoginEntity::clientSecret, "clientSecret", {.key = "client_secret", .secret = true})};
    }
};

} // namespace hv
