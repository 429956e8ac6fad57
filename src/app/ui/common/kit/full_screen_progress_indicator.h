#pragma once

#include "state/route_stack.h"

namespace hv {

class Navigator;

// The modal busy overlay: a spinner over a half-dark barrier that fades in; clicks and keys do not close
// it. The caller closes exactly the returned route when its work has ended.
struct FullScreenProgressIndicator final {
    FullScreenProgressIndicator() = delete;

    static RouteHandle show(Navigator &navigator);
};

} // namespace hv
