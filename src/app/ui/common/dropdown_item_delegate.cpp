#include "ui/common/dropdown_item_delegate.h"

#include <algorithm>

#include <QComboBox>
#include <QPainter>
#include <QStyleOptionComboBox>

#include "ui/common/app_style.h"

namespace hv {

DropdownItemDelegate::DropdownItemDelegate(QComboBox *box) : QStyledItemDelegate(box), _box(box) {}

DropdownItemDelegate::~DropdownItemDelegate() = default;

QSize DropdownItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    item.font = _box->font();
    QSize size = QStyledItemDelegate::sizeHint(item, index);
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
    painter->setPen(marked ? AppStyle::kWhite : (enabled ? AppStyle::kBlack : AppStyle::kThemeDisabled));
    const int inset = textInset();
    const QRect text = item.rect.adjusted(inset, 0, -inset, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(item.text, Qt::ElideRight, text.width()));
    painter->restore();
}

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
