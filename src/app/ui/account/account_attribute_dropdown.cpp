/*
 * Keeps a combo box in step with two sources: the shared attribute list, which fills the items,
 * and the form notifier, which decides the selected row and whether the box is enabled. A user's
 * pick goes only to the form; its changed signal comes back through showForm, which sets the row
 * again. A new list ends in showForm too, so an attribute the form held before the list arrived is
 * still selected.
 */
#include "ui/account/account_attribute_dropdown.h"

#include <optional>

#include <QComboBox>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "common/constant/error_dialog_type.h"
#include "state/detach.h"
#include "ui/account/account_form_notifier.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/admin_form_dialog.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

AccountAttributeDropdown::AccountAttributeDropdown(ProviderContainer &container, AccountFormNotifier *form,
                                                   QWidget *parent)
    : QWidget(parent), _container(container), _form(form), _area(new QStackedLayout(this)), _loading(new QWidget),
      _box(AdminFormDialog::dropdown(u"選択してください"_s)), _empty(new QWidget),
      _binding(new AsyncValueBinding(this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, false}))
{
    _box->setObjectName(u"accountAttributeDropdownButton"_s);
    auto *spinner = new QVBoxLayout(_loading);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    _loading->setFixedHeight(_box->minimumHeight());
    _empty->setFixedHeight(_box->minimumHeight());
    _area->addWidget(_loading);
    _area->addWidget(_box);
    _area->addWidget(_empty);

    // activated, not currentIndexChanged: only the user's pick counts.
    connect(_box, &QComboBox::activated, this, [this](int index) {
        // The items are added in the order of _attributes, so the row picked is also the index
        // into that list.
        if (index >= 0 && index < _attributes.size()) {
            _form->pickAttribute(_attributes.at(index));
        }
    });
    connect(_form, &AccountFormNotifier::changed, this, &AccountAttributeDropdown::showForm);

    // Content needs no case here: showList brings the box forward itself, once its items are in.
    _binding->onShown([this](AsyncValueBinding::Shown shown) {
        if (shown != AsyncValueBinding::Shown::content) {
            _area->setCurrentWidget(shown == AsyncValueBinding::Shown::loading ? _loading : _empty);
        }
    });
    _binding->setRetry([this] { detach(_container.notifier(accountAttributeProvider).fetch()); });
    _binding->bind(container, accountAttributeProvider,
                   [this](const QList<AccountAttribute> &attributes) { showList(attributes); });
}

AccountAttributeDropdown::~AccountAttributeDropdown() = default;

void AccountAttributeDropdown::showList(const QList<AccountAttribute> &attributes)
{
    _attributes = attributes;
    // Clearing and refilling move the current index; the blocker keeps those moves from going out
    // as signals.
    const QSignalBlocker quiet(_box);
    _box->clear();
    for (const AccountAttribute &attribute : attributes) {
        _box->addItem(attribute.accountAttributeName);
    }
    _area->setCurrentWidget(_box);
    showForm();
    // std::exchange returns the old flag, so the signal goes out with the first list only, after
    // the box is filled and its row set.
    if (!std::exchange(_loaded, true)) {
        emit listShown();
    }
}

void AccountAttributeDropdown::showForm()
{
    const bool disabled = _form->isAttributeDisabled();
    _box->setEnabled(!disabled);
    _box->setPlaceholderText(disabled ? u"-"_s : u"選択してください"_s);
    // -1 selects nothing, which lets the placeholder show. With the IDs 4, 7, 9 in the list, a
    // form attribute of 7 gives row 1 and one of 5 stays at -1.
    int index = -1;
    if (!disabled && _form->attribute()) {
        for (int i = 0; i < _attributes.size(); ++i) {
            if (_attributes.at(i).accountAttributeId == _form->attribute()->accountAttributeId) {
                index = i;
                break;
            }
        }
    }
    const QSignalBlocker quiet(_box);
    _box->setCurrentIndex(index);
}

} // namespace hv
