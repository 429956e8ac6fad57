#pragma once

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyledItemDelegate>

#include "ui/common/app_style.h"

class QAbstractItemView;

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

// Paints each row of a record list as a whole: the cells of every model column side by side after the column
// table (each wrapped and cut to its lines), the row's buttons at the end, and a divider under it. The view
// is a QListView over the model's column 0; no row has a widget, so a list of any length costs only the rows
// in sight. The buttons are hit-tested on the view's viewport: a press and release on one emits
// buttonClicked; it shades the hovered and the pressed one as a button does. A link's text or a tick box is
// pressed the same way and emits cellClicked. The keyboard reaches them too:
// Tab and Shift+Tab step through the shown buttons row by row (and leave the list past its ends), Return,
// Enter and Space press the focused one.
//
//   auto *view = new QListView;
//   auto *delegate = new RecordListDelegate({{u"userId"_s}, {u"role"_s, 120}}, {editButton}, view);
//   view->setModel(model);
//   connect(delegate, &RecordListDelegate::buttonClicked, this, [](int row, int button) { ... });
class RecordListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordListDelegate)

public:
    // Padding of a cell on its right and of the row at both ends; rows' content padding above and below.
    static constexpr int kCellPadding = 16;
    static constexpr int kRowVerticalPadding = 12;
    static constexpr int kButtonGap = 8;
    static constexpr int kIconSize = 20;

    // Becomes the delegate of `view` and listens to its viewport's mouse.
    RecordListDelegate(QList<ListColumn> columns, QList<RowButton> buttons, QAbstractItemView *view);
    ~RecordListDelegate() override;

    [[nodiscard]] const QList<ListColumn> &columns() const { return _columns; }
    [[nodiscard]] const QList<RowButton> &buttons() const { return _buttons; }
    // The column of that key, -1 if none.
    [[nodiscard]] int columnOf(const QString &key) const;

    // Where a row of that rectangle paints its parts: the text of a column, and a button's slot.
    [[nodiscard]] QRect textRect(const QRect &row, int column) const;
    [[nodiscard]] QRect buttonRect(const QRect &row, int button) const;
    [[nodiscard]] bool showsButton(const QModelIndex &index, int button) const;
    // The lines a cell shows in a row of that width.
    [[nodiscard]] QStringList visibleLines(const QModelIndex &index, int column, int rowWidth) const;
    // Where a link's text or a tick box takes presses in a row of that rectangle; empty for a text cell or an
    // empty link.
    [[nodiscard]] QRect pressableRect(const QModelIndex &index, const QRect &row, int column) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void buttonClicked(int row, int button);
    void cellClicked(int row, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hit {
        QPersistentModelIndex index;
        int button = -1;
        int cell = -1;
        bool operator==(const Hit &) const = default;
        [[nodiscard]] bool pressable() const { return button >= 0 || cell >= 0; }
    };

    [[nodiscard]] Hit hitAt(QPoint position) const;
    // The next shown button after `from` in reading order (`step` 1) or before it (-1); from an empty hit, the
    // first or the last. Empty past the ends.
    [[nodiscard]] Hit stepFocus(const Hit &from, int step) const;
    bool keyboardEvent(QEvent *event);
    [[nodiscard]] int buttonsWidth() const;
    void repaint(const Hit &hit) const;
    void paintButton(QPainter &painter, const QRect &area, int button, qreal shade) const;
    void paintCell(QPainter &painter, const QModelIndex &index, const QRect &row, int column) const;

    QList<ListColumn> _columns;
    QList<RowButton> _buttons;
    QAbstractItemView *_view;
    // The view's viewport, kept from the start: the view is half destroyed when the viewport's last event arrives.
    QWidget *_viewport;
    QFont _cellFont;
    QColor _cellColour;
    Hit _hovered;
    Hit _pressed;
    Hit _focused;
};

} // namespace hv
