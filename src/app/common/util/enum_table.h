#pragma once

#include <concepts>
#include <optional>
#include <type_traits>

#include <QString>
#include <QStringView>

namespace hv {

// One row of an enumeration's table: the value, its name (used in JSON and in texts), and where the
// enumeration has them, the code it travels as and its label.
template <typename E, typename Code = QStringView>
struct EnumEntry {
    E value;
    QStringView name;
    Code code{};
    QStringView label{};
};

// An enumeration takes part in records by declaring, next to itself, one constexpr table found by
// argument-dependent lookup:
//
//     enum class UserRole { general, cs };
//     constexpr auto enumTable(UserRole)
//     {
//         return std::array{EnumEntry<UserRole>{UserRole::general, u"general", u"heli_general"},
//                           EnumEntry<UserRole>{UserRole::cs, u"cs", u"heli_cs"}};
//     }
template <typename E>
concept TableEnum = std::is_enum_v<E> && requires
{
    enumTable(E{});
};

// An enumeration that also declares `constexpr QStringView enumTypeName(E)` has the text form
// "TypeName.valueName" (RendezvousPointType.hospital), used by the text form of records.
template <typename E>
concept NamedEnum = TableEnum<E> && requires
{
    {
        enumTypeName(E{})
        } -> std::convertible_to<QStringView>;
};

template <TableEnum E>
using EnumEntryOf = std::remove_cvref_t<decltype(enumTable(E{})[0])>;

template <TableEnum E>
constexpr std::optional<EnumEntryOf<E>> enumEntry(E value)
{
    for (const auto &entry : enumTable(E{})) {
        if (entry.value == value) {
            return entry;
        }
    }
    return std::nullopt;
}

// The value's name, or an empty view for a value the table does not list.
template <TableEnum E>
constexpr QStringView enumName(E value)
{
    const auto entry = enumEntry(value);
    return entry ? entry->name : QStringView();
}

template <NamedEnum E>
QString enumText(E value)
{
    QString text = enumTypeName(E{}).toString();
    text += u'.';
    text += enumName(value);
    return text;
}

template <TableEnum E>
std::optional<E> enumFromName(QStringView name)
{
    for (const auto &entry : enumTable(E{})) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// Codes from outside map every unknown code to the enumeration's fallback value.
template <TableEnum E, typename Code>
E enumFromCode(const Code &code, E fallback)
{
    for (const auto &entry : enumTable(E{})) {
        if (entry.code == code) {
            return entry.value;
        }
    }
    return fallback;
}

} // namespace hv
