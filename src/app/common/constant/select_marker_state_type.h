#pragma once

#include <array>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// The step of placing a caution on the map. The map keeps the step as its text, the value's name.
enum class SelectMarkerStateType { none, selecting, adding };

constexpr auto enumTable(SelectMarkerStateType)
{
    using E = EnumEntry<SelectMarkerStateType>;
    return std::array{E{SelectMarkerStateType::none, u"none"}, E{SelectMarkerStateType::selecting, u"selecting"},
                      E{SelectMarkerStateType::adding, u"adding"}};
}

[[nodiscard]] constexpr QStringView text(SelectMarkerStateType value)
{
    return enumName(value);
}

// Any text that names no step reads as none.
[[nodiscard]] inline SelectMarkerStateType selectMarkerStateTypeFrom(QStringView name)
{
    return enumFromName<SelectMarkerStateType>(name).value_or(SelectMarkerStateType::none);
}

} // namespace hv
