#pragma once

#include "state/provider.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble_info.h"

namespace hv {

// The bubble of the rendezvous-point dot under the pointer at zoom level 12, or the empty value. Kept for the
// run; the marker layer clears it when the pointer leaves the map and when the map closes.
inline constexpr StateProvider<MouseHoverBubbleInfo> mouseHoverBubbleInfoProvider{
    [](Ref) { return MouseHoverBubbleInfo{}; }};

} // namespace hv
