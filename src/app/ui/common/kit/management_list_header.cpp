/*
 * Draws column titles and places widgets over the columns of a RecordListLayout, taking each cell
 * from its textRect so that both kinds line up. Painting serves the columns without a widget, and
 * place() serves the rest, after each change and each resize.
 */
#include "ui/common/kit/management_list_header.h"

#include <algorithm>
#include <utility>

#include <QPainter>

#include "ui/common/app_style.h"
#include "ui/common/kit/record_list_layout.h"

namespace hv {

// The layout is kept by reference, so it has to outlive the header.
ManagementListHeader::ManagementListHeader(const RecordListLayout &layout, QWidget *parent)
    : QWidget(parent), _layout(layout)
{
    setFixedHeight(kHeight);
}

ManagementListHeader::~ManagementListHeader() = default;

void ManagementListHeader::setTitles(QStringList titles)
{
    _titles = std::move(titles);
    update();
}

void ManagementListHeader::setWidget(int column, QWidget *widget)
{
    // setParent leaves the widget hidden; one set before the header is first shown appears
    // together with it.
    widget->setParent(this);
    _widgets.insert_or_assign(column, widget);
    place();
}

void ManagementListHeader::setTrailing(QWidget *widget)
{
    widget->setParent(this);
    _trailing = widget;
    place();
}

void ManagementListHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(AppStyle::kListHeader.font());
    painter.setPen(AppStyle::kListHeader.colour);
    for (int c = 0; c < _titles.size(); ++c) {
        if (!_widgets.contains(c)) {
            painter.drawText(_layout.textRect(rect(), c), Qt::AlignLeft | Qt::AlignVCenter, _titles.at(c));
        }
    }
}

void ManagementListHeader::resizeEvent(QResizeEvent *)
{
    place();
}

void ManagementListHeader::place()
{
    for (const auto &[column, widget] : _widgets) {
        const QRect cell = _layout.textRect(rect(), column);
        // The widget fills the cell's width but is no taller than its hint: a hint of 20 in a cell
        // 36 high starts at y 8.
        const int height = std::min(widget->sizeHint().height(), cell.height());
        widget->setGeometry(cell.left(), (cell.height() - height) / 2, cell.width(), height);
    }
    if (_trailing != nullptr) {
        const QSize size = _trailing->sizeHint();
        const int right = width() - RecordListLayout::kCellPadding;
        _trailing->setGeometry(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
}

} // namespace hv
