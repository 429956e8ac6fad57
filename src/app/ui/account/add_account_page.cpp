/*
 * Wires the widgets of the account form to an AccountFormNotifier and sends the input once the
 * done button is pressed. Data goes in a circle: boxes and dropdowns write to the form, its
 * changed signal runs showForm, and showForm sets the button, error lines, masks and dropdowns
 * from the form again. The attribute list comes from a provider of its own and is kept in
 * _attributes, so showAttribute runs both for a form change and for a new list. The virtual
 * userIdField and bindRequest run inside build, and tapDoneButton on a click, so none of them runs
 * during construction.
 */
#include "ui/account/add_account_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "state/form/text_controller.h"
#include "ui/account/account_form_notifier.h"
#include "ui/account/add_account_notifier.h"
#include "ui/account/password_box.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kUserIdMaxLength = 32;

// The line starts hidden; showForm alone decides later whether it shows, from the form's flags.
// The object name identifies the label.
QLabel *errorLine(const QString &name, const QString &text)
{
    QLabel *label = AppStyle::kFormError.label(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setVisible(false);
    return label;
}

} // namespace

// A null `editing` means registration, as create passes it; otherwise it is the account being
// changed. No widget of the form exists until build has run, so the widget pointers are still null
// here.
AddAccountPage::AddAccountPage(ProviderContainer &container, std::shared_ptr<const User> editing, const QString &title,
                               const QString &doneLabel)
    : FormDialog(title, doneLabel), _container(container), _form(new AccountFormNotifier(std::move(editing), this))
{
    setObjectName(_form->editing() ? u"editingAccountPage"_s : u"addAccountPage"_s);
}

AddAccountPage::~AddAccountPage() = default;

AddAccountPage *AddAccountPage::create(ProviderContainer &container)
{
    auto *page = new AddAccountPage(container, nullptr, u"アカウントを登録"_s, u"登録する"_s);
    page->build();
    return page;
}

QCoro::Task<std::optional<DialogActionType>> AddAccountPage::open(Navigator &navigator, ProviderContainer &container)
{
    return navigator.push<DialogActionType>(create(container), RouteOptions::dialog().withDismissable(false));
}

// Each error line is added straight after the field it belongs to. The changed signal is connected
// only once the widgets it updates exist, and the closing showForm call gives them their first
// state without waiting for a change.
void AddAccountPage::build()
{
    addField(u"ユーザーID"_s, userIdField());
    _userIdExists = errorLine(u"userAlreadyExistText"_s, u"※このユーザーIDはすでに登録されています"_s);
    addToColumn(_userIdExists);

    const QString hint = u"大小英数字記号を3種類以上含む8文字以上"_s;
    _password = new PasswordBox(hint);
    _password->setObjectName(u"password1TextField"_s);
    LineEditBinder::bind(_password, _form->passwordController(), nullptr, InputFilters::password());
    connect(_password, &PasswordBox::maskToggled, _form, &AccountFormNotifier::togglePasswordMask);
    addField(u"パスワード"_s, _password);
    _passwordClassError = errorLine(u"passwordRegExpErrorText"_s,
                                    u"※3種類の文字を組み合わせて、8文字以上のパスワードを設定してください"_s);
    addToColumn(_passwordClassError);

    _passwordConfirm = new PasswordBox(hint);
    _passwordConfirm->setObjectName(u"password2TextField"_s);
    LineEditBinder::bind(_passwordConfirm, _form->passwordConfirmController(), nullptr, InputFilters::password());
    connect(_passwordConfirm, &PasswordBox::maskToggled, _form, &AccountFormNotifier::togglePasswordConfirmMask);
    addField(u"パスワード（再入力）"_s, _passwordConfirm);
    _passwordMismatch = errorLine(u"passwordConfirmErrorText"_s, u"※パスワードが一致しません"_s);
    addToColumn(_passwordMismatch);

    addField(u"権限"_s, roleField());
    addField(u"属性名"_s, attributeField());

    doneButton()->setObjectName(u"applyButton"_s);
    // The form is asked again at the click, so tapDoneButton depends on the form's present state
    // and not only on the button having been disabled in time.
    connect(doneButton(), &GradientButton::clicked, this, [this] {
        if (_form->isDoneEnabled()) {
            tapDoneButton();
        }
    });
    connect(cancelButton(), &OutlinedButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });
    connect(_form, &AccountFormNotifier::changed, this, &AddAccountPage::showForm);
    bindRequest();
    showForm();

    // The edited account's role, then its attribute, once the dialog stands; they count as no pick.
    if (_form->editing()) {
        // The zero delay puts this off until control is back in the event loop, after build has
        // returned. With the form as context object, the call is dropped if the form is destroyed
        // first.
        QTimer::singleShot(0, _form, [form = _form, attribute = _attribute] {
            form->preselectRole();
            if (attribute->showsList()) {
                form->preselectAttribute();
            } else {
                // The attribute list is not showing yet, so the preselection waits for the first
                // listShown. The single-shot connection keeps a later listShown from preselecting
                // again over the user's own pick, and the inner zero timer runs it after the
                // handling of the signal has finished.
                connect(
                    attribute, &BoundDropdown::listShown, form,
                    [form] { QTimer::singleShot(0, form, [form] { form->preselectAttribute(); }); },
                    Qt::SingleShotConnection);
            }
        });
    }
}

QWidget *AddAccountPage::userIdField()
{
    QLineEdit *box = textBox(u"半角英数字および-._@+"_s);
    box->setObjectName(u"userIdTextField"_s);
    CodePointLimitValidator::install(box, kUserIdMaxLength);
    LineEditBinder::bind(box, _form->userIdController(), nullptr, InputFilters::userId());
    return box;
}

QWidget *AddAccountPage::roleField()
{
    _role = dropdown(u"選択してください"_s);
    _role->setObjectName(u"userRoleDropdownButton"_s);
    for (const UserRole role : _form->roleItems()) {
        // The role travels as the item's data. pickRole reads it back from the picked row and
        // showForm finds the row by it, so neither relies on the order of roleItems.
        _role->addItem(label(role).toString(), static_cast<int>(role));
    }
    _role->setEnabled(!_form->editsSystemAdmin());
    // activated, not currentIndexChanged: picking the shown role again is a pick too.
    connect(_role, &QComboBox::activated, this,
            [this](int index) { _form->pickRole(static_cast<UserRole>(_role->itemData(index).toInt())); });
    return _role;
}

QWidget *AddAccountPage::attributeField()
{
    _attribute = new BoundDropdown(u"accountAttributeDropdownButton"_s, u"選択してください"_s);
    // The index counts rows of the list last given to setItems, which has the order of
    // _attributes. One outside the list, such as -1, is ignored.
    connect(_attribute, &BoundDropdown::picked, this, [this](int index) {
        if (index >= 0 && index < _attributes.size()) {
            _form->pickAttribute(_attributes.at(index));
        }
    });
    _attribute->bind(
        _container, accountAttributeProvider,
        [this](const QList<AccountAttribute> &attributes) {
            // Store the list before showing it: showAttribute builds the rows from _attributes,
            // and a pick is looked up there by row number.
            _attributes = attributes;
            showAttribute();
        },
        [this] { detach(_container.notifier(accountAttributeProvider).fetch()); });
    return _attribute;
}

void AddAccountPage::showAttribute()
{
    const bool disabled = _form->isAttributeDisabled();
    _attribute->setUsable(!disabled);
    _attribute->setHint(disabled ? u"-"_s : u"選択してください"_s);
    QStringList names;
    // -1 stands for no selection and remains when the attribute is disabled, none is chosen or the
    // list lacks its ID. With IDs 4, 7 and 9 in the list and 7 in the form, shown becomes 1.
    int shown = -1;
    for (qsizetype i = 0; i < _attributes.size(); ++i) {
        names << _attributes.at(i).accountAttributeName;
        if (!disabled && _form->attribute() &&
            _attributes.at(i).accountAttributeId == _form->attribute()->accountAttributeId) {
            shown = static_cast<int>(i);
        }
    }
    _attribute->setItems(names, shown);
}

// Redraws everything that depends on the form. It only reads the form, so it can run after any
// change, however small.
void AddAccountPage::showForm()
{
    showAttribute();
    doneButton()->setEnabled(_form->isDoneEnabled());
    _userIdExists->setVisible(_form->showsUserAlreadyExists());
    _passwordClassError->setVisible(_form->showsPasswordClassError());
    _passwordMismatch->setVisible(_form->showsPasswordMismatch());
    _password->setMasked(_form->isPasswordMasked());
    _passwordConfirm->setMasked(_form->isPasswordConfirmMasked());
    // Without a role in the form the index is -1, which clears the selection of the combo box;
    // findData also gives -1 for a role that is not among the items.
    const int shown = _form->role() ? _role->findData(static_cast<int>(*_form->role())) : -1;
    // Holds back the combo box's signals until the function returns, so that setting the index
    // from the form is not announced as a change made in the box.
    const QSignalBlocker quiet(_role);
    _role->setCurrentIndex(shown);
}

void AddAccountPage::tapDoneButton()
{
    // No entity means no request: the state of the registration stays as it was and the dialog
    // stays open.
    std::optional<AddAccountEntity> entity = _form->addAccountEntity();
    if (!entity) {
        return;
    }
    // The entity and the attribute ID are read from the form within one call, so they belong to
    // the same input. The coroutine goes on after this function has returned; its result comes
    // back through the state bound in bindRequest.
    detach(_container.notifier(addAccountNotifierProvider).addAccount(std::move(*entity), _form->accountAttributeId()));
}

void AddAccountPage::bindRequest()
{
    // Passing true for mayExist lets a refusal for a known user ID appear as the line under the
    // field instead of the error dialog.
    overlay()->bind(
        _container, addAccountNotifierProvider, [this](const auto &) { closeWith(DialogActionType::add); },
        [this](const ApiFailure &failure) { onRequestFailed(failure, DialogActionType::add, true); });
}

void AddAccountPage::onRequestFailed(const ApiFailure &failure, DialogActionType closing, bool mayExist)
{
    // The half-done case comes first because the user is already stored: going on to refuse would
    // keep the dialog open for a second try at the same account.
    if (failure.halfDoneDialog() == ErrorDialogType::addAccountLink) {
        detach(showLinkFailure(closing));
        return;
    }
    const bool exists = mayExist && failure.isRefusal(ApiErrorType::userAlreadyExists);
    // The form is told of either kind of refusal, with false as well as true. Only a failure
    // without a line of its own in the form also opens the error dialog.
    _form->refuse(exists);
    if (!exists) {
        detach(showError());
    }
}

QCoro::Task<> AddAccountPage::showLinkFailure(DialogActionType closing)
{
    // The page may be deleted while the error dialog is awaited, so it is checked again before
    // closeWith. `closing` is a copy held by the coroutine.
    const QPointer<AddAccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    co_await ErrorDialog::show(*navigator, ErrorDialogType::addAccountLink, false);
    // The user is stored: the list must show it, without the link.
    if (self) {
        closeWith(closing);
    }
}

// Uses no member once the await has begun, so unlike showLinkFailure it needs no guarded pointer
// to the page.
QCoro::Task<> AddAccountPage::showError()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    co_await ErrorDialog::show(*navigator, ErrorDialogType::error, false);
}

} // namespace hv
