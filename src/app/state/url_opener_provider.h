#pragma once

#include <memory>

#include "platform/url_opener.h"
#include "state/provider.h"

namespace hv {

// Where links open; tests override it with a recorder.
inline constexpr Provider<std::shared_ptr<UrlOpener>> urlOpenerProvider{
    [](Ref) -> std::shared_ptr<UrlOpener> { return std::make_shared<DesktopUrlOpener>(); }};

} // namespace hv
