#pragma once

#include <optional>

#include <QtGlobal>

#include "state/provider.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble_info.h"

namespace hv {

// The rendezvous point whose marker was tapped last (its detail is open), drawn highlighted. A tap on a
// caution marker or the detail's close clears it; it lives while the map shows markers.
inline constexpr StateProvider<std::optional<qint64>> selectedRendezvousPointIdProvider{
    [](Ref) { return std::optional<qint64>{}; }, ProviderLifetime::autoDispose};

// The bubble of the rendezvous-point dot under the pointer at zoom level 12, or the empty value. Kept for the
// run; the marker layer clears it when the pointer leaves the map and when the map closes.
inline constexpr StateProvider<MouseHoverBubbleInfo> mouseHoverBubbleInfoProvider{
    [](Ref) { return MouseHoverBubbleInfo{}; }};

} // namespace hv
