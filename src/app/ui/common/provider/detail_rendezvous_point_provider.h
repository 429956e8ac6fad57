#pragma once

#include <optional>

#include <QtGlobal>

#include "state/provider.h"

namespace hv {

// The rendezvous point whose marker was tapped last (its detail is open), drawn highlighted. A tap on a
// caution marker or the detail's close clears it; it lives while the map shows markers.
inline constexpr StateProvider<std::optional<qint64>> selectedRendezvousPointIdProvider{
    [](Ref) { return std::optional<qint64>{}; }, ProviderLifetime::autoDispose};

// True while the rendezvous-point detail is open over the map.
inline constexpr StateProvider<bool> isShowDetailRendezvousPointPageProvider{[](Ref) { return false; },
                                                                             ProviderLifetime::autoDispose};
// Whether the detail has checked that its point's attachment files and photos are on disk.
inline constexpr StateProvider<bool> isRPCheckedFilesExistsProvider{[](Ref) { return false; },
                                                                    ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isRPCheckedImagesExistsProvider{[](Ref) { return false; },
                                                                     ProviderLifetime::autoDispose};

} // namespace hv
