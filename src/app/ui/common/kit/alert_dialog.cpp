/*
 * Paints a rounded card and stacks a dialog's parts in one centred column. Derived dialogs fill
 * the column through the add methods, and addButtonRow also records its row in _buttons. The first
 * show event uses that record to choose the button that takes the focus.
 */
#include "ui/common/kit/alert_dialog.h"

#include <utility>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace hv {

AlertDialog::AlertDialog(int radius, QWidget *parent) : QWidget(parent), _radius(radius), _column(new QVBoxLayout(this))
{
    constexpr int kPadding = AppStyle::kAlertDialogPadding;
    _column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _column->setSpacing(AppStyle::kAlertDialogSpacing);
}

AlertDialog::~AlertDialog() = default;

void AlertDialog::addWarningImage()
{
    QLabel *label = AppStyle::imageLabel(AppStyle::kWarningImage, AppStyle::kWarningImageSize);
    label->setObjectName(u"warningImage"_s);
    label->setFixedSize(AppStyle::kWarningImageSize, AppStyle::kWarningImageSize);
    _column->addWidget(label, 0, Qt::AlignHCenter);
}

void AlertDialog::addText(const QString &text, const TextStyle &style)
{
    _column->addWidget(style.label(text, Qt::AlignCenter), 0, Qt::AlignHCenter);
}

QHBoxLayout *AlertDialog::addButtonRow()
{
    // Together with the column's own spacing this makes the gap above the buttons equal to
    // kAlertDialogPadding.
    _column->addSpacing(AppStyle::kAlertDialogPadding - AppStyle::kAlertDialogSpacing);
    auto *row = new QHBoxLayout;
    row->setSpacing(AppStyle::kButtonSpacing);
    row->setAlignment(Qt::AlignHCenter);
    _column->addLayout(row);
    _buttons = row;
    return row;
}

void AlertDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows leave the focus alone, so it is not taken from where the user put it.
    if (!std::exchange(_shown, true)) {
        focusLastButton();
    }
}

void AlertDialog::focusLastButton()
{
    if (!_buttons) {
        return;
    }
    for (int i = _buttons->count() - 1; i >= 0; --i) {
        // Spacers and nested layouts have no widget and are skipped, as are disabled or hidden
        // buttons. With done and cancel in the row, a disabled cancel passes the focus to done.
        auto *button = qobject_cast<QAbstractButton *>(_buttons->itemAt(i)->widget());
        if (button && button->isEnabled() && button->isVisibleTo(this)) {
            button->setFocus(_markFirstFocus ? Qt::TabFocusReason : Qt::OtherFocusReason);
            return;
        }
    }
}

void AlertDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.fillPath(card, AppStyle::kDialogBackground);
}

} // namespace hv
