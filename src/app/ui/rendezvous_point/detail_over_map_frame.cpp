/*
 * Lays out the card that carries a detail over the map and keeps a shared boolean in step with it.
 * The constructor builds the header and an empty body for the subclass to fill, then subscribes to
 * the flag. Each paint leads to a queued call that raises the flag if the frame still has a route,
 * and closeDetail lowers it before closing that route. The route check is what keeps a late paint
 * from raising the flag again after the close.
 */
#include "ui/rendezvous_point/detail_over_map_frame.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kDetailOverMapFrameWidth = 480;
constexpr double kHeightShare = 0.83;
constexpr int kDetailOverMapFrameHeaderHeight = 64;
constexpr QMargins kDetailOverMapFrameHeaderPadding{24, 0, 12, 0};
constexpr int kDetailOverMapFrameCloseSize = 40;
constexpr int kDetailOverMapFrameIconSize = 24;

} // namespace

// The provider is kept by reference and not copied, so shownFlag must outlive the frame; a
// provider with static lifetime meets this.
DetailOverMapFrame::DetailOverMapFrame(ProviderContainer &container, const StateProvider<bool> &shownFlag,
                                       const QString &title, QWidget *parent)
    : QWidget(parent), _container(container), _shownFlag(shownFlag), _title(title), _actions(new QHBoxLayout),
      _body(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(kDetailOverMapFrameHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kDetailOverMapFrameHeaderPadding);
    row->setSpacing(4);
    QLabel *titleLabel = AppStyle::kTitle.label(title);
    titleLabel->setObjectName(u"detailTitle"_s);
    row->addWidget(titleLabel, 1);
    _actions->setSpacing(4);
    row->addLayout(_actions);
    auto *close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setFixedSize(kDetailOverMapFrameCloseSize, kDetailOverMapFrameCloseSize);
    close->setAutoRaise(true);
    close->setIcon(HovantaIcons::icon(HovantaIcons::close, kDetailOverMapFrameIconSize, AppStyle::kBlack));
    close->setIconSize(QSize(kDetailOverMapFrameIconSize, kDetailOverMapFrameIconSize));
    row->addWidget(close);
    // Goes through a lambda to the virtual onClose, so a subclass's override runs on the click.
    connect(close, &QToolButton::clicked, this, [this] { onClose(); });
    column->addWidget(header);

    column->addWidget(DeletePageColumn::divider());
    // The body takes all the height left under the fixed header and the divider.
    column->addLayout(_body, 1);

    // The flag lives while the detail does, not only until the next turn after it was set.
    _shown = _container.listen(_shownFlag, [](bool, bool) {});
}

DetailOverMapFrame::~DetailOverMapFrame() = default;

// Follows the window and not the parent: in a window 1000 high the hint is 480 by 830.
QSize DetailOverMapFrame::sizeHint() const
{
    return {kDetailOverMapFrameWidth, qRound(window()->height() * kHeightShare)};
}

void DetailOverMapFrame::closeDetail()
{
    // Lowered first, while the frame is sure to be alive; without a navigator the flag still goes
    // down and only the closing is left out.
    _container.set(_shownFlag, false);
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this);
    }
}

void DetailOverMapFrame::onClose()
{
    closeDetail();
}

bool DetailOverMapFrame::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The exchange marks a raise as queued and yields the earlier mark, so several paints before
    // the event loop gets to the call queue just one. It runs only for paint events, as the type
    // is tested first. Queuing lets the flag's listeners, which may change other widgets, run
    // after the painting has ended.
    if (event->type() == QEvent::Paint && !std::exchange(_raiseQueued, true)) {
        QMetaObject::invokeMethod(this, &DetailOverMapFrame::raiseShownFlag, Qt::QueuedConnection);
    }
    return handled;
}

void DetailOverMapFrame::raiseShownFlag()
{
    // Cleared before the route is checked, so the next paint can queue a call again even when this
    // one raises nothing.
    _raiseQueued = false;
    // A detail that has given way to another, or been closed, may still paint once before it goes.
    const Navigator *navigator = Navigator::of(this);
    if (navigator && !navigator->routeOf(this).isNull()) {
        _container.set(_shownFlag, true);
    }
}

// Fills only the rounded shape, so the corners outside it are left unpainted by the frame.
void DetailOverMapFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), AppStyle::kMapDetailRadius, AppStyle::kMapDetailRadius);
    painter.fillPath(card, AppStyle::kDialogBackground);
}

} // namespace hv
