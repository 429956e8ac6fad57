/*
 * Lays items out from left to right and starts a new line when the next one does not fit. arrange
 * does the work for both uses: heightForWidth runs it without moving anything, setGeometry runs it
 * to place the items. Sharing it keeps the height announced for a width equal to the one used.
 */
#include "ui/location_group/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace hv {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

// Removes the item and hands it to the caller, who then has to delete it.
QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Large enough for the largest single item plus the margins; how many lines are needed is left to
// heightForWidth.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Walks the items with x and y at the next free spot and returns the total height, margins
// included. For a width of 100, spacings of 8 and 4, no margins and items 40, 40 and 30 wide and
// 20 high, the third would end at 96 + 30 = 126, so it wraps to y = 24 and the height is 44.
int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        // Hidden widgets count as empty and take up neither room nor spacing.
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the area is cut to its width; the 1 keeps the bound positive when the
        // area has none.
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
        // The first item of a line never wraps, or an empty line would come before it.
        // QRect::right() is one less than the true edge, hence the + 1.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _verticalSpacing;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + _horizontalSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    // y already contains the top margin, so only the bottom one is added. Without a visible item
    // the margins alone remain.
    return lineHeight == 0 ? margins.top() + margins.bottom() : y + lineHeight - rect.y() + margins.bottom();
}

} // namespace hv
