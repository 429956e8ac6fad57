#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "ui/common/kit/record_list_layout.h"

class QAbstractItemView;

namespace hv {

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
    static constexpr int kIconSize = RecordListLayout::kIconSize;

    // Becomes the delegate of `view` and listens to its viewport's mouse.
    RecordListDelegate(QList<ListColumn> columns, QList<RowButton> buttons, QAbstractItemView *view);
    ~RecordListDelegate() override;

    // Where each row puts its cells and buttons.
    [[nodiscard]] const RecordListLayout &layout() const { return _layout; }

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
    void repaint(const Hit &hit) const;
    void paintButton(QPainter &painter, const QRect &area, int button, qreal shade) const;
    void paintCell(QPainter &painter, const QModelIndex &index, const QRect &row, int column) const;

    RecordListLayout _layout;
    QAbstractItemView *_view;
    // The view's viewport, kept from the start: the view is half destroyed when the viewport's last event arrives.
    QWidget *_viewport;
    QColor _cellColour;
    Hit _hovered;
    Hit _pressed;
    Hit _focused;
};

} // namespace hv
