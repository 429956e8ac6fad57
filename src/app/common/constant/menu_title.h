/*
 * Gives the navigation menu the Japanese label and the icon of each title. Labels sit in a table
 * that label() reads through enumEntry(), while icons come from a separate switch. A new title
 * therefore has to be added in three places: the enumeration, the table and the switch.
 */
#pragma once

#include <array>

#include "common/constant/hovanta_icons.h"
#include "common/util/enum_table.h"

namespace hv {

// The entries of the navigation menu, in the order the menu lists them.
enum class MenuTitle {
    accountManagement,
    accountAttributeManagement,
    locationManagement,
    locationGroupManagement,
    rendezvousPointManagement,
    syncData,
};

constexpr auto enumTable(MenuTitle)
{
    using E = EnumEntry<MenuTitle>;
    // label() reads through the lookup result without testing it, so each title needs a row here.
    return std::array{
        E{MenuTitle::accountManagement, u"accountManagement", {}, u"アカウント管理"},
        E{MenuTitle::accountAttributeManagement, u"accountAttributeManagement", {}, u"アカウント属性管理"},
        E{MenuTitle::locationManagement, u"locationManagement", {}, u"拠点管理"},
        E{MenuTitle::locationGroupManagement, u"locationGroupManagement", {}, u"拠点グループ管理"},
        E{MenuTitle::rendezvousPointManagement, u"rendezvousPointManagement", {}, u"RP管理"},
        E{MenuTitle::syncData, u"syncData", {}, u"データ同期"},
    };
}

[[nodiscard]] constexpr QStringView label(MenuTitle value)
{
    return enumEntry(value)->label;
}

// A code point of HovantaIcons.
[[nodiscard]] constexpr char16_t icon(MenuTitle value)
{
    switch (value) {
    case MenuTitle::accountManagement:
        return HovantaIcons::account;
    case MenuTitle::accountAttributeManagement:
        return HovantaIcons::accountAttribute;
    case MenuTitle::locationManagement:
        return HovantaIcons::location;
    case MenuTitle::locationGroupManagement:
        return HovantaIcons::locationGroup;
    case MenuTitle::rendezvousPointManagement:
        return HovantaIcons::rendezvousPoint;
    // Leaves the switch for the final return, which also catches any value without a case: a title
    // added without one would show the syncData icon.
    case MenuTitle::syncData:
        break;
    }
    return HovantaIcons::syncData;
}

} // namespace hv
