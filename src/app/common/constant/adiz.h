#pragma once

#include <array>
#include <optional>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// Whether a rendezvous point lies in an air defence identification zone, shown and edited as N or Y.
enum class Adiz { N, Y };

constexpr auto enumTable(Adiz)
{
    using E = EnumEntry<Adiz, qint64>;
    return std::array{E{Adiz::N, u"N", 0, u"N"}, E{Adiz::Y, u"Y", 1, u"Y"}};
}

constexpr QStringView enumTypeName(Adiz)
{
    return u"Adiz";
}

[[nodiscard]] constexpr qint64 value(Adiz adiz)
{
    return enumEntry(adiz)->code;
}

[[nodiscard]] constexpr QStringView label(Adiz adiz)
{
    return enumEntry(adiz)->label;
}

// Any other code, and a missing one, gives N.
[[nodiscard]] inline Adiz adizFrom(std::optional<qint64> code)
{
    return code ? enumFromCode(*code, Adiz::N) : Adiz::N;
}

} // namespace hv
