#pragma once

#include <QAbstractItemView>
#include <QListView>
#include <QTest>

#include "ui/common/kit/management_list_view.h"

namespace hv::test {

// Scrolls the row into sight and gives where its painted button of that label ("編集", "削除") sits on the
// rows' viewport; empty when the row does not show that button, or the rows before it are not laid out yet
// to bring it into sight.
inline QRect rowButtonInSight(ManagementListView *list, int row, const QString &label)
{
    if (!list || row < 0 || row >= list->rowCount()) {
        return {};
    }
    list->rowsView()->scrollTo(list->model()->index(row, 0));
    const QRect button = list->buttonRect(row, label);
    return list->rowsView()->viewport()->rect().contains(button) ? button : QRect();
}

// Presses the row's painted button of that label as the user does: a click at its centre. False when it
// is not in sight (see rowButtonInSight).
inline bool clickRowButton(ManagementListView *list, int row, const QString &label)
{
    const QRect button = rowButtonInSight(list, row, label);
    if (button.isEmpty()) {
        return false;
    }
    QTest::mouseClick(list->rowsView()->viewport(), Qt::LeftButton, {}, button.center());
    return true;
}

// The number of rows that show the button of that label.
inline int rowsWithButton(const ManagementListView &list, const QString &label)
{
    int count = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        count += list.buttonRect(row, label).isEmpty() ? 0 : 1;
    }
    return count;
}

} // namespace hv::test
