/*
 * Draws three controls of the list page: the bulk-delete button, the sortable GPS header and the
 * pager. None of them holds page or sort state. The header and the pager are given a
 * RendezvousPointPageValue through showValue and turn it into text, while the pager's clicks leave
 * as signals for its owner to act on. Both buttons paint themselves and end with the ink effect of
 * InkButton, so it lies above the rest.
 */
#include "ui/rendezvous_point/rendezvous_point_list_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kMultiDeleteSize{217, 56};
constexpr int kRpListPartsIconSize = 20;
constexpr int kRpListPartsPagerButton = 30;
constexpr QColor kDisabledFill{0xE0, 0xE0, 0xE0};
constexpr TextStyle kMultiDeleteLabel{16, QFont::Bold, AppStyle::kDanger};

} // namespace

MultiDeleteRendezvousButton::MultiDeleteRendezvousButton(QWidget *parent) : InkButton(parent)
{
    setObjectName(u"multiDeleteButton"_s);
    setText(u"一括削除"_s);
    setFixedSize(kMultiDeleteSize);
    setFont(kMultiDeleteLabel.font());
    setIconSize(QSize(kRpListPartsIconSize, kRpListPartsIconSize));
    setIcon(HovantaIcons::icon(HovantaIcons::delete_, kRpListPartsIconSize, AppStyle::kDanger));
}

MultiDeleteRendezvousButton::~MultiDeleteRendezvousButton() = default;

// The icon is made in a fixed colour, so it has to be made again whenever the button is enabled or
// disabled. Each event still goes on to the base class, which handles the other changes.
void MultiDeleteRendezvousButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        setIcon(HovantaIcons::icon(HovantaIcons::delete_, kRpListPartsIconSize,
                                   isEnabled() ? AppStyle::kDanger : AppStyle::kThemeDisabled));
    }
    InkButton::changeEvent(event);
}

void MultiDeleteRendezvousButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A 1-pixel pen is centred on its path. Pulled in by half a pixel, the outline of the 217 by
    // 56 button runs from 0.5 to 216.5 across and 0.5 to 55.5 down, so the stroke falls on whole
    // pixels and is not cut off at the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppStyle::kOutlinedButtonRadius,
                         AppStyle::kOutlinedButtonRadius);
    painter.fillPath(shape, isEnabled() ? AppStyle::kWhite : kDisabledFill);
    painter.setPen(QPen(isEnabled() ? AppStyle::kDanger : AppStyle::kThemeDisabled, 1));
    painter.drawPath(shape);
    // The order counts: the content goes over the fill and the outline, and the ink over all of
    // them.
    paintContent(painter, rect(), isEnabled() ? AppStyle::kDanger : AppStyle::kThemeDisabled);
    paintInk(painter, shape, AppStyle::kDanger);
}

GpsSortCell::GpsSortCell(QWidget *parent) : InkButton(parent)
{
    setObjectName(u"gpsSortButton"_s);
    setFont(AppStyle::kListHeader.font());
    setText(u"GPS番号 -"_s);
}

GpsSortCell::~GpsSortCell() = default;

// Rewrites the label from the sort order alone: a dash for none, an up arrow for ascending, a down
// arrow for descending. The constructor sets the dash, so the header reads the same before the
// first value arrives.
void GpsSortCell::showValue(const RendezvousPointPageValue &value)
{
    switch (value.gpsSortType) {
    case GpsSortType::none:
        setText(u"GPS番号 -"_s);
        break;
    case GpsSortType::asc:
        setText(u"GPS番号 ↑"_s);
        break;
    case GpsSortType::desc:
        setText(u"GPS番号 ↓"_s);
        break;
    }
}

// Follows the current text and font, with 8 pixels added each way: a text 70 wide and 20 high asks
// for 78 by 28. As the text is drawn at the left and centred vertically, the extra width lies to
// its right and the extra height is split above and below.
QSize GpsSortCell::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(text()) + 8, QFontMetrics(font()).height() + 8};
}

void GpsSortCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(AppStyle::kListHeader.colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    paintInk(painter, shape, AppStyle::kWhite);
}

// Only forwards clicks: the pager works out no page number itself, and its text changes when
// showValue is called with the new value.
RendezvousPointPager::RendezvousPointPager(QWidget *parent) : QWidget(parent), _text(AppStyle::kListHeader.label({}))
{
    setObjectName(u"pager"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QToolButton *first = button(HovantaIcons::firstPage, u"firstPageButton"_s);
    QToolButton *previous = button(HovantaIcons::pagerBack, u"previousPageButton"_s);
    QToolButton *next = button(HovantaIcons::pagerNext, u"nextPageButton"_s);
    QToolButton *last = button(HovantaIcons::lastPage, u"lastPageButton"_s);
    _text->setObjectName(u"pageText"_s);
    _text->setAlignment(Qt::AlignCenter);
    // Keeps the buttons beside it in place while the text changes, say from 1/9 to 2/9, as long as
    // it fits in this width.
    _text->setMinimumWidth(48);
    row->addWidget(first);
    row->addWidget(previous);
    row->addWidget(_text);
    row->addWidget(next);
    row->addWidget(last);
    connect(first, &QToolButton::clicked, this, &RendezvousPointPager::firstPage);
    connect(previous, &QToolButton::clicked, this, &RendezvousPointPager::previousPage);
    connect(next, &QToolButton::clicked, this, &RendezvousPointPager::nextPage);
    connect(last, &QToolButton::clicked, this, &RendezvousPointPager::lastPage);
}

RendezvousPointPager::~RendezvousPointPager() = default;

// Makes one flat icon button without a parent; adding it to the row in the constructor gives it to
// the pager. The object name is the only thing besides the glyph that tells the four apart.
QToolButton *RendezvousPointPager::button(char16_t glyph, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setFixedSize(kRpListPartsPagerButton, kRpListPartsPagerButton);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(HovantaIcons::icon(glyph, kRpListPartsIconSize, AppStyle::kListHeader.colour));
    button->setIconSize(QSize(kRpListPartsIconSize, kRpListPartsIconSize));
    return button;
}

// Both numbers are shown as they come, with no offset: nowPage 2 and _totalPages 5 read "2/5".
void RendezvousPointPager::showValue(const RendezvousPointPageValue &value)
{
    _text->setText(QString::number(value.nowPage) + u'/' + QString::number(value._totalPages));
}

} // namespace hv
