#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "ui/common/app_style.h"

class QModelIndex;

namespace hv {

// What a cell of a column is: text; text underlined in the link colour that is pressed like a button; or a
// tick box showing the cell's raw value (RecordTableModelBase::kRawRole) as a bool, pressed the same way.
enum class CellKind { text, link, check };

// One column of a record list: the name lookups use, its width (0 makes it take the free width, in
// proportion to `stretch`), and how many lines a cell shows before it is cut with an ellipsis. Its title is
// the model's header.
struct ListColumn {
    QString key;
    int width = 0;
    int stretch = 1;
    int lines = 2;
    CellKind kind = CellKind::text;
};

// A button at the end of every row, drawn by the delegate: its label, icon and look. A row shows it unless
// the model answers false for `shownRole` (-1: every row shows it); a row without it keeps an empty slot of
// its size, so the columns stay aligned.
struct RowButton {
    QString label;
    QIcon icon;
    ButtonStyle style;
    TextStyle labelStyle;
    int shownRole = -1;
};

// Where a row of a record list puts its parts, from the column table and the row buttons: the cells side by side
// (fixed widths first, the free width shared by stretch), the buttons at the end, each cell's lines at the width it
// gets. The delegate paints and hit-tests by it, and the list finds cells and buttons by it.
class RecordListLayout final
{
public:
    // Padding of a cell on its right and of the row at both ends; rows' content padding above and below.
    static constexpr int kCellPadding = 16;
    static constexpr int kRowVerticalPadding = 12;
    static constexpr int kButtonGap = 8;
    static constexpr int kIconSize = 20;

    RecordListLayout(QList<ListColumn> columns, QList<RowButton> buttons, QFont cellFont);

    [[nodiscard]] const QList<ListColumn> &columns() const { return _columns; }
    [[nodiscard]] const QList<RowButton> &buttons() const { return _buttons; }
    [[nodiscard]] const QFont &cellFont() const { return _cellFont; }
    // The column of that key, -1 if none.
    [[nodiscard]] int columnOf(const QString &key) const;

    // Where a row of that rectangle puts the text of a column, and a button's slot.
    [[nodiscard]] QRect textRect(const QRect &row, int column) const;
    [[nodiscard]] QRect buttonRect(const QRect &row, int button) const;
    [[nodiscard]] bool showsButton(const QModelIndex &index, int button) const;
    // The lines a cell shows in a row of that width.
    [[nodiscard]] QStringList visibleLines(const QModelIndex &index, int column, int rowWidth) const;
    // Where a link's text or a tick box takes presses in a row of that rectangle; empty for a text cell or an
    // empty link.
    [[nodiscard]] QRect pressableRect(const QModelIndex &index, const QRect &row, int column) const;
    // The height of the row at that width: its tallest cell or button, the padding and the divider.
    [[nodiscard]] int rowHeight(const QModelIndex &index, int width) const;

private:
    [[nodiscard]] int buttonsWidth() const;

    QList<ListColumn> _columns;
    QList<RowButton> _buttons;
    QFont _cellFont;
};

} // namespace hv
