#pragma once

#include "state/provider.h"

namespace hv {

// True while the caution detail is open over the map.
inline constexpr StateProvider<bool> isShowDetailCautionProvider{[](Ref) { return false; },
                                                                 ProviderLifetime::autoDispose};
// Whether the detail has checked that its caution's attachment files and photos are on disk.
inline constexpr StateProvider<bool> isCautionCheckedFilesExistsProvider{[](Ref) { return false; },
                                                                         ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isCautionCheckedImagesExistsProvider{[](Ref) { return false; },
                                                                          ProviderLifetime::autoDispose};

} // namespace hv
