#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/account_attribute.h"
#include "state/provider_element.h"

class QComboBox;
class QStackedLayout;

namespace hv {

class AccountFormNotifier;
class AsyncValueBinding;
class ProviderContainer;

// The attribute choice of the account form over the shared attribute list: a spinner while the list loads,
// the dropdown once it stands, and after a failure an empty space with one retry dialog per failure. The
// dropdown shows the form's attribute (found by its ID) and tells the form what the user picks; it is
// disabled with the hint "-" while the form's role carries no attribute.
class AccountAttributeDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAttributeDropdown)

public:
    AccountAttributeDropdown(ProviderContainer &container, AccountFormNotifier *form, QWidget *parent = nullptr);
    ~AccountAttributeDropdown() override;

    [[nodiscard]] QComboBox *comboBox() const { return _box; }
    [[nodiscard]] bool hasList() const { return _loaded; }

signals:
    // The list stands for the first time.
    void listShown();

private:
    void showList(const QList<AccountAttribute> &attributes);
    void showForm();

    ProviderContainer &_container;
    AccountFormNotifier *_form;
    QStackedLayout *_area;
    QWidget *_loading;
    QComboBox *_box;
    QWidget *_empty;
    QList<AccountAttribute> _attributes;
    bool _loaded = false;
    // Spinner on every load, one retry dialog per failure.
    AsyncValueBinding *_binding;
};

} // namespace hv
