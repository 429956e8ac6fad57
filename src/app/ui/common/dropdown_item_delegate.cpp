/*
 * Paints and measures the rows of a combo box's open list from the box itself, so that the list
 * lines up with the closed control. Font, height, icon size and text inset are read from the box
 * on each call, so later changes to it are followed without any cached state. Painting replaces
 * the base delegate's entirely, which is why background, icon and text are all drawn here.
 */
#include "ui/common/dropdown_item_delegate.h"

#include <algorithm>

#include <QComboBox>
#include <QPainter>
#include <QStyleOptionComboBox>

#include "ui/common/app_style.h"

namespace hv {

namespace {

// Between an item's icon and its text, as in the closed dropdown.
constexpr int kDropdownItemIconGap = 4;

} // namespace

DropdownItemDelegate::DropdownItemDelegate(QComboBox *box) : QStyledItemDelegate(box), _box(box) {}

DropdownItemDelegate::~DropdownItemDelegate() = default;

QSize DropdownItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    item.font = _box->font();
    QSize size = QStyledItemDelegate::sizeHint(item, index);
    // The box's height is a minimum only: a row whose own content is taller keeps its height.
    size.setHeight(std::max(size.height(), _box->height()));
    return size;
}

void DropdownItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const bool marked = item.state.testFlag(QStyle::State_Selected);
    const bool enabled = item.state.testFlag(QStyle::State_Enabled) && index.flags().testFlag(Qt::ItemIsEnabled);
    painter->save();
    painter->fillRect(item.rect, marked ? AppStyle::kPrimary : AppStyle::kWhite);
    const QFont font = _box->font();
    painter->setFont(font);
    // The mark wins over the disabled state, since grey text would be hard to read on the theme's
    // colour.
    painter->setPen(marked ? AppStyle::kWhite : (enabled ? AppStyle::kBlack : AppStyle::kThemeDisabled));
    const int inset = textInset();
    QRect text = item.rect.adjusted(inset, 0, -inset, 0);
    if (item.features.testFlag(QStyleOptionViewItem::HasDecoration) && !item.icon.isNull()) {
        // At the closed dropdown's icon size, the text after it as the closed dropdown places its value.
        const QSize size = _box->iconSize();
        const QRect icon(QPoint(text.left(), text.top() + (text.height() - size.height()) / 2), size);
        item.icon.paint(painter, icon, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        // QRect::right() is the last pixel inside, hence the 1. With an inset of 10 and an icon 24
        // wide, right() is 33 and the text starts at 38.
        text.setLeft(icon.right() + 1 + kDropdownItemIconGap);
    }
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(item.text, Qt::ElideRight, text.width()));
    painter->restore();
}

// Asks the box's style where its edit field begins, so the inset follows the style in use. Never
// negative, as paint takes it off both sides of the row.
int DropdownItemDelegate::textInset() const
{
    QStyleOptionComboBox closed;
    closed.initFrom(_box);
    closed.editable = _box->isEditable();
    closed.frame = _box->hasFrame();
    return std::max(
        0, _box->style()->subControlRect(QStyle::CC_ComboBox, &closed, QStyle::SC_ComboBoxEditField, _box).left());
}

} // namespace hv
