#include "ui/common/kit/full_screen_progress_indicator.h"

#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

RouteHandle FullScreenProgressIndicator::show(Navigator &navigator)
{
    using namespace std::chrono_literals;
    auto *indicator = new CircularProgressIndicator;
    indicator->setObjectName(u"fullScreenProgressIndicator"_s);
    return navigator.open(indicator, RouteOptions::dialog()
                                         .withBarrier(RouteBarrier::dimmed(AppStyle::kProgressBarrier))
                                         .withDismissable(false)
                                         .withFadeIn(250ms));
}

} // namespace hv
