#include "ui/common/app_widget_style.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "ui/common/app_style.h"
#include "ui/common/dropdown_item_delegate.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qreal kAppWidgetStyleThumbRadius = AppWidgetStyle::kScrollBarWidth / 2.0;
constexpr qreal kCheckBoxBorder = 2.0;
constexpr qreal kCheckBoxRadius = 3.0;
constexpr qreal kFlatButtonRadius = 4.0;
// A tint of the theme's colour that keeps a light or a dark icon readable on a light or a dark ground.
constexpr int kFlatButtonHoverAlpha = 0x38;
constexpr int kFlatButtonPressedAlpha = 0x70;

// The thumb's start and length along the track, as the Fusion bar places them but over the whole track.
std::pair<int, int> thumbSpan(const QStyleOptionSlider &bar, int trackLength, int minimumThumb)
{
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int length = trackLength;
    if (range > 0) {
        const qint64 proportional = qint64(bar.pageStep) * trackLength / (range + bar.pageStep);
        length = int(std::min<qint64>(std::max<qint64>(proportional, minimumThumb), trackLength));
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      trackLength - length, bar.upsideDown);
    return {start, length};
}

// A flat tool button's panel under the pointer or pressed. Fusion raises it as a light bevel, on which a light icon
// (the pager's over the dark list header) vanishes.
void drawFlatButtonPanel(const QStyleOption *option, QPainter *painter)
{
    const bool pressed = option->state.testAnyFlags(QStyle::State_Sunken | QStyle::State_On);
    if (!pressed && !option->state.testFlag(QStyle::State_MouseOver)) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor tint = AppStyle::kPrimary;
    tint.setAlpha(pressed ? kFlatButtonPressedAlpha : kFlatButtonHoverAlpha);
    painter->setBrush(tint);
    painter->drawRoundedRect(QRectF(option->rect), kFlatButtonRadius, kFlatButtonRadius);
    painter->restore();
}

} // namespace

AppWidgetStyle::AppWidgetStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

void AppWidgetStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        // Qt's default; a policy a screen chose stays.
        if (box->focusPolicy() == Qt::WheelFocus) {
            box->setFocusPolicy(Qt::StrongFocus);
        }
        box->installEventFilter(this);
        useProgramRows(box);
    } else if (auto *list = qobject_cast<QAbstractItemView *>(widget)) {
        // A list given to a dropdown after the dropdown was polished (setView) comes here as it first opens.
        if (QComboBox *owner = dropdownOf(list)) {
            useProgramRows(owner);
        }
    }
}

QComboBox *AppWidgetStyle::dropdownOf(const QAbstractItemView *list)
{
    // A dropdown's list sits in the popup frame the dropdown holds.
    QWidget *frame = list->parentWidget();
    auto *box = qobject_cast<QComboBox *>(frame ? frame->parentWidget() : nullptr);
    return box && box->view() == list ? box : nullptr;
}

void AppWidgetStyle::useProgramRows(QComboBox *box)
{
    // Whatever rows the list has: Qt's (QComboBoxDelegate, or QComboMenuDelegate where the style or a style sheet
    // asks for menu rows) or a plain list view's own (QStyledItemDelegate, after setView).
    if (!qobject_cast<DropdownItemDelegate *>(box->itemDelegate())) {
        box->setItemDelegate(new DropdownItemDelegate(box));
    }
}

void AppWidgetStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget)) {
        widget->removeEventFilter(this);
    }
    QProxyStyle::unpolish(widget);
}

bool AppWidgetStyle::eventFilter(QObject *watched, QEvent *event)
{
    // Ignored, the wheel goes on to the parents and the scroll area around the dropdown scrolls, focused or not: a
    // dropdown keeps the focus after a pick, just when the user goes on scrolling the form. An open dropdown never
    // sees it: its list takes the wheel while it is shown.
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(watched)) {
        event->ignore();
        return true;
    }
    return QProxyStyle::eventFilter(watched, event);
}

int AppWidgetStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarWidth;
    case PM_ScrollBarSliderMin:
        return kScrollBarMinimumThumb;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return AppStyle::kCheckBoxSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect AppWidgetStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                     const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    const QRect track = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int trackLength = horizontal ? track.width() : track.height();
    const auto [start, length] = thumbSpan(*bar, trackLength, proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget));
    // Spans along the track: [from, to).
    const auto span = [&](int from, int to) {
        const QRect rect = horizontal ? QRect(track.left() + from, track.top(), to - from, track.height())
                                      : QRect(track.left(), track.top() + from, track.width(), to - from);
        return visualRect(bar->direction, track, rect);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSlider:
        return span(start, start + length);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + length, trackLength);
    default:
        return {};
    }
}

void AppWidgetStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect thumb = proxy()->subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppStyle::kScrollbarThumb);
    painter->drawRoundedRect(QRectF(thumb), kAppWidgetStyleThumbRadius, kAppWidgetStyleThumbRadius);
    painter->restore();
}

void AppWidgetStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                                  bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    // A dropdown's value, with a style sheet or without: both draw it through here, on the dropdown itself.
    QPaintDevice *device = painter->device();
    const bool onDropdown = device && device->devType() == QInternal::Widget &&
                            qobject_cast<const QComboBox *>(static_cast<QWidget *>(device));
    if (!onDropdown || flags & Qt::TextWordWrap) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, shown, textRole);
}

void AppWidgetStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element == PE_PanelButtonTool && option->state.testFlag(State_AutoRaise)) {
        drawFlatButtonPanel(option, painter);
        return;
    }
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state.testFlag(State_Enabled);
    const bool on = option->state.testFlag(State_On);
    const bool partly = option->state.testFlag(State_NoChange);
    const qreal side = std::min(option->rect.width(), option->rect.height());
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!on && !partly) {
        painter->setPen(QPen(enabled ? AppStyle::kCheckBoxBorder : AppStyle::kThemeDisabled, kCheckBoxBorder));
        painter->setBrush(AppStyle::kWhite);
        const qreal inset = kCheckBoxBorder / 2.0;
        painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kCheckBoxRadius, kCheckBoxRadius);
        painter->restore();
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? AppStyle::kPrimary : AppStyle::kThemeDisabled);
    painter->drawRoundedRect(box, kCheckBoxRadius, kCheckBoxRadius);
    QPen mark(AppStyle::kWhite, kCheckBoxBorder);
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter->setPen(mark);
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    if (partly) {
        painter->drawLine(at(0.25, 0.5), at(0.75, 0.5));
    } else {
        const QPointF tick[] = {at(0.24, 0.52), at(0.42, 0.70), at(0.76, 0.32)};
        painter->drawPolyline(tick, 3);
    }
    painter->restore();
}

} // namespace hv
