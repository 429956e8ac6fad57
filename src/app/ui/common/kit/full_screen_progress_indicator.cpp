/*
 * Builds a progress spinner, alone or in a column with a caption under it, and opens it on the
 * navigator as a dialog route that the user cannot dismiss. Nothing here closes that route again,
 * so the caller has to keep the returned handle.
 */
#include "ui/common/kit/full_screen_progress_indicator.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kProgressCaptionGap = 16;

} // namespace

RouteHandle FullScreenProgressIndicator::show(Navigator &navigator, const QString &caption)
{
    using namespace std::chrono_literals;
    auto *indicator = new CircularProgressIndicator;
    indicator->setObjectName(u"fullScreenProgressIndicator"_s);
    QWidget *route = indicator;
    // Without a caption the spinner itself is the route's widget. With one, a plain container
    // takes that place, and its layout makes the spinner and the label its children.
    if (!caption.isEmpty()) {
        route = new QWidget;
        route->setObjectName(u"fullScreenProgressNotice"_s);
        auto *column = new QVBoxLayout(route);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kProgressCaptionGap);
        column->addWidget(indicator, 0, Qt::AlignHCenter);
        QLabel *line = AppStyle::kProgressCaption.label(caption, Qt::AlignCenter);
        line->setObjectName(u"fullScreenProgressCaption"_s);
        column->addWidget(line);
    }
    return navigator.open(route, RouteOptions::dialog()
                                     .withBarrier(RouteBarrier::dimmed(AppStyle::kProgressBarrier))
                                     .withDismissable(false)
                                     .withFadeIn(250ms));
}

} // namespace hv
