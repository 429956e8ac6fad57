#pragma once

#include "state/provider.h"

namespace hv {

// True while the manual update dialog is open; the periodic timer starts no update then.
inline constexpr StateProvider<bool> isDisplayingUpdateLocalDbPageProvider{[](Ref) { return false; }};

// Whether a run of the update includes the address step; the menu's "住所マスタ更新" checkbox writes it.
inline constexpr StateProvider<bool> isValidAddressUpdateProvider{[](Ref) { return true; }};

} // namespace hv
