/*
 * Reports the full height of its content as its own wanted size, and has that size asked for again
 * when the content's layout changes.
 */
#include "ui/common/kit/fitting_scroll_area.h"

#include <QEvent>

namespace hv {

FittingScrollArea::FittingScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

FittingScrollArea::~FittingScrollArea() = default;

QSize FittingScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content) {
        return QScrollArea::sizeHint();
    }
    // Until it is shown the content has no laid-out width to go by, so the hint's width stands in.
    const int width = isVisible() && content->width() > 0 ? content->width() : content->sizeHint().width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    const int frame = 2 * frameWidth();
    // The width stays the content's hint even when it is shown narrower: a hint 480 wide, shown at
    // 400 where its text wraps to a height of 360, gives 480 x 360 plus the frame.
    return {content->sizeHint().width() + frame, height + frame};
}

bool FittingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // QScrollArea watches its widget already; a new layout of the widget is a new wanted height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace hv
