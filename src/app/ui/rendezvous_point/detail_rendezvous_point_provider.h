#pragma once

#include "state/provider.h"

namespace hv {

// True while the rendezvous-point detail is open over the map.
inline constexpr StateProvider<bool> isShowDetailRendezvousPointPageProvider{[](Ref) { return false; },
                                                                             ProviderLifetime::autoDispose};
// Whether the detail has checked that its point's attachment files and photos are on disk.
inline constexpr StateProvider<bool> isRPCheckedFilesExistsProvider{[](Ref) { return false; },
                                                                    ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isRPCheckedImagesExistsProvider{[](Ref) { return false; },
                                                                     ProviderLifetime::autoDispose};

} // namespace hv
