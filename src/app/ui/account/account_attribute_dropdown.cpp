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
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

AccountAttributeDropdown::AccountAttributeDropdown(ProviderContainer &container, AccountFormNotifier *form,
                                                   QWidget *parent)
    : QWidget(parent), _container(container), _form(form), _area(new QStackedLayout(this)), _loading(new QWidget),
      _box(AdminFormDialog::dropdown(u"選択してください"_s)), _empty(new QWidget)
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
        if (index >= 0 && index < _attributes.size()) {
            _form->pickAttribute(_attributes.at(index));
        }
    });
    connect(_form, &AccountFormNotifier::changed, this, &AccountAttributeDropdown::showForm);

    using Value = AsyncValue<QList<AccountAttribute>>;
    const auto apply = [this](const Value &value) {
        if (value.isLoading()) {
            _failed = false;
            _area->setCurrentWidget(_loading);
        } else if (value.hasError()) {
            showFailure();
        } else if (value.hasValue()) {
            _failed = false;
            showList(*value.value());
        }
    };
    _subscription =
        container.listen(accountAttributeProvider, [apply](const Value &, const Value &next) { apply(next); });
    apply(container.read(accountAttributeProvider));
}

AccountAttributeDropdown::~AccountAttributeDropdown() = default;

void AccountAttributeDropdown::showList(const QList<AccountAttribute> &attributes)
{
    _attributes = attributes;
    const QSignalBlocker quiet(_box);
    _box->clear();
    for (const AccountAttribute &attribute : attributes) {
        _box->addItem(attribute.accountAttributeName);
    }
    _area->setCurrentWidget(_box);
    showForm();
    if (!std::exchange(_loaded, true)) {
        emit listShown();
    }
}

void AccountAttributeDropdown::showForm()
{
    const bool disabled = _form->isAttributeDisabled();
    _box->setEnabled(!disabled);
    _box->setPlaceholderText(disabled ? u"-"_s : u"選択してください"_s);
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

void AccountAttributeDropdown::showFailure()
{
    _area->setCurrentWidget(_empty);
    if (std::exchange(_failed, true)) {
        return;
    }
    whileShown(this, [this] { detach(askRetry()); });
}

QCoro::Task<> AccountAttributeDropdown::askRetry()
{
    const QPointer<AccountAttributeDropdown> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<ErrorDialogActionType> action =
        co_await ErrorDialog::show(*navigator, ErrorDialogType::errorWithRetry, false);
    if (self && action == ErrorDialogActionType::retry) {
        detach(_container.notifier(accountAttributeProvider).fetch());
    }
}

} // namespace hv
