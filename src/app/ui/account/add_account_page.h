#pragma once

#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/account_attribute.h"
#include "model/entity/user.h"
#include "ui/common/kit/form_dialog.h"

class QComboBox;
class QLabel;

namespace hv {

class AccountFormNotifier;
class ApiFailure;
class BoundDropdown;
class Navigator;
class PasswordBox;
class ProviderContainer;

// The registration of an account (アカウントを登録): user ID, password twice, role and attribute. Done is
// enabled only while the input is complete; the tap checks the passwords, then hands the account to the
// registration, whose state the dialog follows: the busy overlay while it runs, closing with add when it is
// stored (also after the link failed, once its error dialog closed), the ID message or the error dialog
// otherwise, the input kept. EditingAccountPage changes one account with the same form.
//
// The form is built after construction (create, then build), so that a subclass's userIdField is the one
// that runs.
class AddAccountPage : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAccountPage)

public:
    ~AddAccountPage() override;

    [[nodiscard]] static AddAccountPage *create(ProviderContainer &container);
    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container);

    [[nodiscard]] AccountFormNotifier *form() const { return _form; }

protected:
    AddAccountPage(ProviderContainer &container, std::shared_ptr<const User> editing, const QString &title,
                   const QString &doneLabel);

    // Builds the form; every subclass's factory calls it once, right after construction.
    void build();
    // The user-ID input: an editable, filtered box when registering.
    virtual QWidget *userIdField();
    // The done button's action.
    virtual void tapDoneButton();
    // Binds the request whose state the dialog follows.
    virtual void bindRequest();
    // The request failed; `closing` is what a half-done change closes with.
    void onRequestFailed(const ApiFailure &failure, DialogActionType closing, bool mayExist);

    ProviderContainer &container() const { return _container; }

private:
    QCoro::Task<> showLinkFailure(DialogActionType closing);
    QCoro::Task<> showError();
    void showForm();
    QWidget *roleField();
    // The attribute over the shared attribute list: the form's attribute (found by its ID), disabled with the hint
    // "-" while the form's role carries none.
    QWidget *attributeField();
    void showAttribute();

    ProviderContainer &_container;
    AccountFormNotifier *_form;
    QLabel *_userIdExists = nullptr;
    PasswordBox *_password = nullptr;
    PasswordBox *_passwordConfirm = nullptr;
    QLabel *_passwordClassError = nullptr;
    QLabel *_passwordMismatch = nullptr;
    QComboBox *_role = nullptr;
    BoundDropdown *_attribute = nullptr;
    QList<AccountAttribute> _attributes;
};

} // namespace hv
