/*
 * Stacks a dropdown, a spinner and an empty placeholder in one place and shows one of them at a
 * time. It starts with the spinner; the owner then switches with the three show methods, and picks
 * in the box are passed on as picked().
 */
#include "ui/account_attribute/attribute_dropdown.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/admin_form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

AttributeDropdown::AttributeDropdown(const QString &key, const QString &hint, QWidget *parent)
    : QWidget(parent), _area(new QStackedLayout(this)), _box(AdminFormDialog::dropdown(hint)), _loading(new QWidget),
      _empty(new QWidget)
{
    _box->setObjectName(key);
    auto *spinner = new QVBoxLayout(_loading);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    _loading->setObjectName(key + u"Loading"_s);
    _empty->setObjectName(key + u"Empty"_s);
    // The placeholder takes the dropdown's height, so a failed list leaves a gap as tall as the
    // box.
    _empty->setFixedHeight(_box->sizeHint().height());
    _area->addWidget(_box);
    _area->addWidget(_loading);
    _area->addWidget(_empty);
    // activated answers every pick, also of the value shown; the refills below change the index silently.
    connect(_box, &QComboBox::activated, this, &AttributeDropdown::picked);
    showLoading();
}

AttributeDropdown::~AttributeDropdown() = default;

void AttributeDropdown::showItems(const QStringList &names, int current)
{
    const QSignalBlocker blocker(_box);
    QStringList shown;
    for (int i = 0; i < _box->count(); ++i) {
        shown << _box->itemText(i);
    }
    // The items are replaced only when the names differ. With A, B shown and A, B given with
    // current 1, only the index moves to 1.
    if (shown != names) {
        _box->clear();
        _box->addItems(names);
    }
    // This has to follow the refill, since clearing the box loses its index.
    _box->setCurrentIndex(current);
    _area->setCurrentWidget(_box);
}

void AttributeDropdown::showLoading()
{
    _area->setCurrentWidget(_loading);
}

void AttributeDropdown::showEmpty()
{
    _area->setCurrentWidget(_empty);
}

} // namespace hv
