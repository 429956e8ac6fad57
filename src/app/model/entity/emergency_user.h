#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"
#include "model/entity/auth.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"

namespace hv {

// An account that may log in offline, with the salt and hash its password is checked against. Salt
// and hash together allow guessing the password offline, so they are secret like a password.
struct EmergencyUser final {
    QString userId{};
    QString companyId{};
    QString role{}; // as the server lists it; an offline login is always the emergency role
    QString salt{};
    QString passwordHash{};
    QString updatedAt{};

    static constexpr std::string_view typeName = "EmergencyUser";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields()
    {
        return std::tuple{field(&EmergencyUser::userId, "userId"),
                          field(&EmergencyUser::companyId, "companyId"),
                          field(&EmergencyUser::role, "role"),
                          field(&EmergencyUser::salt, "salt", {.secret = true}),
                          field(&EmergencyUser::passwordHash, "passwordHash", {.secret = true}),
                          field(&EmergencyUser::updatedAt, "updatedAt")};
    }

    // The session of an offline login: an empty token and the emergency role, whatever role is stored.
    [[nodiscard]] Auth toAuth() const;

    // Exact, case-sensitive conditions; the offline login needs both.
    [[nodiscard]] static Filter companyIdEqualTo(QString companyId);
    [[nodiscard]] static Filter userIdEqualTo(QString userId);
};

// The reply of the offline-login user list.
struct ApiEmergencyUsers final {
    std::optional<ConstList<std::shared_ptr<EmergencyUser>>> users{};

    static constexpr std::string_view typeName = "ApiEmergencyUsers";
    static constexpr RecordKind kind = RecordKind::plain;
    static constexpr auto fields() { return std::tuple{field(&ApiEmergencyUsers::users, "users")}; }
};

// Ids are automatic: every put adds a record, so a sync clears the collection and refills it in one
// write transaction.
const Schema<EmergencyUser> &emergencyUserSchema();

} // namespace hv
