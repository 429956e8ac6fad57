#pragma once

#include <array>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// What a user may see and do. A role travels as its code; screens show its label and list the roles in
// this order.
enum class UserRole { general, cs, dataAdmin, systemAdmin, emergency };

constexpr auto enumTable(UserRole)
{
    using E = EnumEntry<UserRole>;
    return std::array{E{UserRole::general, u"general", u"heli_general", u"一般"},
                      E{UserRole::cs, u"cs", u"heli_cs", u"CS"},
                      E{UserRole::dataAdmin, u"dataAdmin", u"heli_data_admin", u"データ管理者"},
                      E{UserRole::systemAdmin, u"systemAdmin", u"heli_system_admin", u"システム管理者"},
                      E{UserRole::emergency, u"emergency", u"heli_emergency", u"緊急用アカウント"}};
}

constexpr QStringView enumTypeName(UserRole)
{
    return u"UserRole";
}

[[nodiscard]] constexpr QStringView code(UserRole role)
{
    return enumEntry(role)->code;
}

[[nodiscard]] constexpr QStringView label(UserRole role)
{
    return enumEntry(role)->label;
}

// The role of a code, compared exactly; any other code, the empty one included, gives general.
[[nodiscard]] inline UserRole userRoleFrom(QStringView code)
{
    return enumFromCode(code, UserRole::general);
}

} // namespace hv
