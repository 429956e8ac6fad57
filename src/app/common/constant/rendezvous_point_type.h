#pragma once

#include <array>
#include <optional>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// The kind of a rendezvous point; the server and the store carry it as its integer code.
enum class RendezvousPointType { none, hospital, highway };

constexpr auto enumTable(RendezvousPointType)
{
    using E = EnumEntry<RendezvousPointType, qint64>;
    return std::array{E{RendezvousPointType::none, u"none", 0, u""},
                      E{RendezvousPointType::hospital, u"hospital", 1, u"医療機関RP"},
                      E{RendezvousPointType::highway, u"highway", 2, u"高速道路RP"}};
}

constexpr QStringView enumTypeName(RendezvousPointType)
{
    return u"RendezvousPointType";
}

[[nodiscard]] constexpr qint64 value(RendezvousPointType type)
{
    return enumEntry(type)->code;
}

[[nodiscard]] constexpr QStringView label(RendezvousPointType type)
{
    return enumEntry(type)->label;
}

// Any other code, and a missing one, gives none.
[[nodiscard]] inline RendezvousPointType rendezvousPointTypeFrom(std::optional<qint64> code)
{
    return code ? enumFromCode(*code, RendezvousPointType::none) : RendezvousPointType::none;
}

// The kind whose label the text is exactly; any other text, the empty label of none included, gives none.
[[nodiscard]] inline RendezvousPointType rendezvousPointTypeFromName(QStringView text)
{
    for (const auto &entry : enumTable(RendezvousPointType{})) {
        if (!entry.label.isEmpty() && entry.label == text) {
            return entry.value;
        }
    }
    return RendezvousPointType::none;
}

} // namespace hv
