#pragma once

#include <array>
#include <optional>

#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// The state of a rendezvous point; its code is its index.
enum class RendezvousPointStatus { enabled, suspend, disabled };

constexpr auto enumTable(RendezvousPointStatus)
{
    using E = EnumEntry<RendezvousPointStatus, qint64>;
    return std::array{E{RendezvousPointStatus::enabled, u"enabled", 0, u"有効"},
                      E{RendezvousPointStatus::suspend, u"suspend", 1, u"一時停止"},
                      E{RendezvousPointStatus::disabled, u"disabled", 2, u"無効"}};
}

constexpr QStringView enumTypeName(RendezvousPointStatus)
{
    return u"RendezvousPointStatus";
}

[[nodiscard]] constexpr qint64 code(RendezvousPointStatus status)
{
    return enumEntry(status)->code;
}

[[nodiscard]] constexpr QStringView label(RendezvousPointStatus status)
{
    return enumEntry(status)->label;
}

// Any other code, and a missing one, gives disabled: a point of unknown state is never shown as usable.
[[nodiscard]] inline RendezvousPointStatus rendezvousPointStatusFrom(std::optional<qint64> code)
{
    return code ? enumFromCode(*code, RendezvousPointStatus::disabled) : RendezvousPointStatus::disabled;
}

} // namespace hv
