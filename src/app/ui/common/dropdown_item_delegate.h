#pragma once

#include <QStyledItemDelegate>

class QComboBox;

namespace hv {

// The rows of a dropdown's open list, as AppWidgetStyle gives them to every dropdown: as tall as the closed
// dropdown and in its font, an item's icon (a colour's swatch) at the dropdown's icon size where the closed dropdown
// shows it, the text after it cut with an ellipsis, the row under the pointer or the keys in the theme's colour with
// white text, the others black on white.
class DropdownItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropdownItemDelegate)

public:
    explicit DropdownItemDelegate(QComboBox *box);
    ~DropdownItemDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Where the closed dropdown starts its text.
    int textInset() const;

    QComboBox *_box;
};

} // namespace hv
