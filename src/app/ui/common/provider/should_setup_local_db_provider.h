#pragma once

#include "state/provider.h"

namespace hv {

// Whether the first-time setup of the local database comes before the map. The online login sets it to the
// negation of "did_setup_local_db"; the setup clears it when it succeeds and sets it when it is cancelled.
inline constexpr StateProvider<bool> shouldSetupLocalDbProvider{[](Ref) { return false; }};

} // namespace hv
