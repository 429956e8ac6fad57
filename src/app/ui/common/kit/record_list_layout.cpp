/*
 * Computes the geometry of one list row from the column table, the row buttons and the cell font.
 * Nothing is cached: each query works from the row rectangle or width passed in, so painting and
 * hit-testing agree as long as they pass the same row. textRect is the base the others build on:
 * its width decides how visibleLines wraps a cell, and those lines in turn decide a link's press
 * area and the row's height.
 */
#include "ui/common/kit/record_list_layout.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QModelIndex>

#include "ui/common/elided_label.h"

namespace hv {

RecordListLayout::RecordListLayout(QList<ListColumn> columns, QList<RowButton> buttons, QFont cellFont)
    : _columns(std::move(columns)), _buttons(std::move(buttons)), _cellFont(std::move(cellFont))
{}

int RecordListLayout::columnOf(const QString &key) const
{
    for (qsizetype c = 0; c < _columns.size(); ++c) {
        if (_columns.at(c).key == key) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

int RecordListLayout::buttonsWidth() const
{
    int width = 0;
    for (const RowButton &button : _buttons) {
        // The gap is added only before a second or later button: widths 32 and 32 give 32 + 8 + 32
        // = 72.
        width += button.style.size.width() + (width > 0 ? kButtonGap : 0);
    }
    return width;
}

QRect RecordListLayout::textRect(const QRect &row, int column) const
{
    const int left = row.left() + kCellPadding;
    // Room for all buttons is reserved, shown or not, so the columns line up across rows.
    const int right = row.left() + row.width() - kCellPadding - buttonsWidth();
    int fixed = 0;
    int stretch = 0;
    int lastStretched = -1;
    for (qsizetype c = 0; c < _columns.size(); ++c) {
        const ListColumn &each = _columns.at(c);
        if (each.width > 0) {
            // A slot is the text width plus the padding on its right, which also keeps the last
            // cell clear of the buttons.
            fixed += each.width + kCellPadding;
        } else {
            stretch += std::max(each.stretch, 1);
            lastStretched = static_cast<int>(c);
        }
    }
    // With a 600 wide row, no buttons, one column of 120 and two of stretch 1, this is 584 - 16 -
    // 136 = 432, so each stretched slot is 216 and its text 200 wide. A row too narrow for the
    // fixed widths leaves 0 rather than a negative share.
    const int free = std::max(0, right - left - fixed);
    // Each stretched column takes its share rounded down; the last one takes what the rounding left, so
    // columns of equal stretch stay equally wide.
    int given = 0;
    int x = left;
    for (int c = 0; c < _columns.size(); ++c) {
        const ListColumn &each = _columns.at(c);
        int slot = each.width + kCellPadding;
        if (each.width <= 0) {
            slot = c == lastStretched ? free - given : free * std::max(each.stretch, 1) / std::max(stretch, 1);
            given += slot;
        }
        if (c == column) {
            return {x, row.top(), std::max(slot - kCellPadding, 0), row.height()};
        }
        x += slot;
    }
    // An unknown column, such as the -1 of columnOf, gets an empty rectangle.
    return {};
}

QRect RecordListLayout::buttonRect(const QRect &row, int button) const
{
    // Centred in the row above its divider.
    int x = row.left() + row.width() - kCellPadding - buttonsWidth();
    for (int b = 0; b < _buttons.size(); ++b) {
        const QSize size = _buttons.at(b).style.size;
        if (b == button) {
            // The 1 taken off is the divider: a 32 high button in a 65 high row starts (65 - 1 -
            // 32) / 2 = 16 below its top.
            return {x, row.top() + (row.height() - 1 - size.height()) / 2, size.width(), size.height()};
        }
        x += size.width() + kButtonGap;
    }
    return {};
}

bool RecordListLayout::showsButton(const QModelIndex &index, int button) const
{
    const int role = _buttons.at(button).shownRole;
    if (role < 0) {
        return true;
    }
    const QVariant shown = index.data(role);
    // A model that gives no value for the role leaves the button shown; a valid value that
    // converts to false hides it.
    return !shown.isValid() || shown.toBool();
}

QStringList RecordListLayout::visibleLines(const QModelIndex &index, int column, int rowWidth) const
{
    // The index may be of any column of the row, as the text is read from its sibling.
    const QString text = index.siblingAtColumn(column).data(Qt::DisplayRole).toString();
    return ElidedLabel::linesOf(text, _cellFont, _columns.at(column).lines,
                                textRect(QRect(0, 0, rowWidth, 0), column).width());
}

QRect RecordListLayout::pressableRect(const QModelIndex &index, const QRect &row, int column) const
{
    const QRect area = textRect(row, column);
    const int lineSpacing = QFontMetrics(_cellFont).lineSpacing();
    switch (_columns.at(column).kind) {
    case CellKind::text:
        break;
    case CellKind::check:
        return {area.left(), row.top() + (row.height() - 1 - kIconSize) / 2, kIconSize, kIconSize};
    case CellKind::link: {
        const QStringList lines = visibleLines(index, column, row.width());
        int width = 0;
        for (const QString &line : lines) {
            width = std::max(width, QFontMetrics(_cellFont).horizontalAdvance(line));
        }
        // A link without text has nothing to press.
        if (width == 0) {
            break;
        }
        const int height = static_cast<int>(lines.size()) * lineSpacing;
        return {area.left(), row.top() + (row.height() - 1 - height) / 2, std::min(width, area.width()), height};
    }
    }
    return {};
}

int RecordListLayout::rowHeight(const QModelIndex &index, int width) const
{
    const int lineSpacing = QFontMetrics(_cellFont).lineSpacing();
    int content = 0;
    for (const RowButton &button : _buttons) {
        content = std::max(content, button.style.size.height());
    }
    for (int c = 0; c < _columns.size(); ++c) {
        // A cell without lines still counts as one, so an empty row keeps the height of a line of
        // text.
        const auto lines = std::max<qsizetype>(visibleLines(index, c, width).size(), 1);
        content = std::max(content, static_cast<int>(lines) * lineSpacing);
    }
    // Two lines of 18 beside a 32 high button give 36 + 2 * 12 + 1 = 61.
    return content + 2 * kRowVerticalPadding + 1;
}

} // namespace hv
