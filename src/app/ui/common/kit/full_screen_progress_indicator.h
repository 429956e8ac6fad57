#pragma once

#include <QString>

#include "state/route_stack.h"

namespace hv {

class Navigator;

// The modal busy overlay: a spinner over a half-dark barrier that fades in; clicks and keys do not close
// it. With a caption, the caption's line stands under the spinner ("保存しています…"). The caller closes exactly the
// returned route when its work has ended.
struct FullScreenProgressIndicator final {
    FullScreenProgressIndicator() = delete;

    static RouteHandle show(Navigator &navigator, const QString &caption = {});
};

} // namespace hv
