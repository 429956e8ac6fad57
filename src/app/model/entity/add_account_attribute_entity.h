/*
 * Describes two request bodies for account attributes, one for adding and one for changing, as
 * plain value records. Each ties its members to their keys through fields(), and the second
 * carries the same four values as the first with the id of the attribute to change in front.
 * Neither has logic of its own, so whoever builds a body fills in its members.
 */
#pragma once

#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The body of adding an account attribute, keys in this order.
struct AddAccountAttributeEntity final {
    QString accountAttributeName{};
    // The three ids are plain numbers, not optionals: one left unset goes out as 0, not as null.
    qint64 locationId = 0;
    qint64 rendezvousPointDisplayGroupId = 0;
    qint64 csManagementGroupId = 0;

    static constexpr std::string_view typeName = "AddAccountAttributeEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{
            field(&AddAccountAttributeEntity::accountAttributeName, "accountAttributeName"),
            field(&AddAccountAttributeEntity::locationId, "locationId"),
            field(&AddAccountAttributeEntity::rendezvousPointDisplayGroupId, "rendezvousPointDisplayGroupId"),
            field(&AddAccountAttributeEntity::csManagementGroupId, "csManagementGroupId")};
    }
};

// The body of changing an account attribute, keys in this order.
struct EditingAccountAttributeEntity final {
    qint64 accountAttributeId = 0;
    QString accountAttributeName{};
    qint64 locationId = 0;
    qint64 rendezvousPointDisplayGroupId = 0;
    qint64 csManagementGroupId = 0;

    static constexpr std::string_view typeName = "EditingAccountAttributeEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        // The pairing of member and key is made by hand, so a new member needs its own entry here.
        return std::tuple{
            field(&EditingAccountAttributeEntity::accountAttributeId, "accountAttributeId"),
            field(&EditingAccountAttributeEntity::accountAttributeName, "accountAttributeName"),
            field(&EditingAccountAttributeEntity::locationId, "locationId"),
            field(&EditingAccountAttributeEntity::rendezvousPointDisplayGroupId, "rendezvousPointDisplayGroupId"),
            field(&EditingAccountAttributeEntity::csManagementGroupId, "csManagementGroupId")};
    }
};

} // namespace hv
