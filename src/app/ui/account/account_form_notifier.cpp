/*
 * Holds what is typed and picked in the account form and derives from it whether done is enabled.
 * Text edits and accepted picks go through recompute, which stores the result of doneButtonState
 * and emits changed. The done tap asks for a request record, which runs the password checks first;
 * a failed check or a refused request switches the stored flag off directly. A null _editing means
 * registration, and several rules differ by it.
 */
#include "ui/account/account_form_notifier.h"

#include <utility>

#include "common/util/password_validator.h"
#include "state/form/text_controller.h"
#include "state/shared_preference.h"
#include "ui/account/editing_account_notifier.h"

namespace hv {

AccountFormNotifier::AccountFormNotifier(std::shared_ptr<const User> editing, QObject *parent)
    : QObject(parent), _editing(std::move(editing)), _userId(new TextController(this)),
      _password(new TextController(this)), _passwordConfirm(new TextController(this))
{
    // Filled before the connections below, so the initial ID does not run recompute and done
    // starts off.
    if (_editing) {
        _userId->setText(_editing->userId);
    }
    connect(_userId, &TextController::textChanged, this, &AccountFormNotifier::recompute);
    connect(_password, &TextController::textChanged, this, &AccountFormNotifier::onPasswordEdited);
    connect(_passwordConfirm, &TextController::textChanged, this, &AccountFormNotifier::onPasswordEdited);
}

AccountFormNotifier::~AccountFormNotifier() = default;

QList<UserRole> AccountFormNotifier::roleItems() const
{
    if (editsSystemAdmin()) {
        return {UserRole::general, UserRole::cs, UserRole::dataAdmin, UserRole::systemAdmin, UserRole::emergency};
    }
    return {UserRole::general, UserRole::cs, UserRole::dataAdmin, UserRole::emergency};
}

bool AccountFormNotifier::isAttributeDisabled() const
{
    // No role counts as not linked. Registering therefore leaves the attribute open until the
    // first pick, while editing keeps it disabled until a role with a link is set.
    const bool linked = _role && carriesAccountLink(*_role);
    return _editing ? !linked : _roleTouched && !linked;
}

void AccountFormNotifier::pickRole(UserRole role)
{
    // When a system administrator is edited, its role is fixed and every pick is ignored; in other
    // forms only a pick of systemAdmin is.
    if (editsSystemAdmin() || (role == UserRole::systemAdmin && !editsSystemAdmin())) {
        return;
    }
    _roleTouched = true;
    _role = role;
    // An attribute must not stay behind under a role that cannot carry it. Switching between two
    // roles with a link keeps it.
    if (!carriesAccountLink(role)) {
        _attribute.reset();
    }
    recompute();
}

void AccountFormNotifier::pickAttribute(const AccountAttribute &attribute)
{
    if (isAttributeDisabled()) {
        return;
    }
    _attribute = attribute;
    _attributeTouched = true;
    recompute();
}

void AccountFormNotifier::preselectRole()
{
    if (!_editing) {
        return;
    }
    // Emits changed without recompute: showing the account's own values must not switch done on.
    _role = _editing->authority();
    emit changed();
}

void AccountFormNotifier::preselectAttribute()
{
    if (!_editing || !_editing->accountAttribute) {
        return;
    }
    _attribute = _editing->accountAttribute;
    emit changed();
}

void AccountFormNotifier::togglePasswordMask()
{
    _passwordMasked = !_passwordMasked;
    emit changed();
}

void AccountFormNotifier::togglePasswordConfirmMask()
{
    _passwordConfirmMasked = !_passwordConfirmMasked;
    emit changed();
}

std::optional<qint64> AccountFormNotifier::accountAttributeId() const
{
    return _attribute ? std::optional(_attribute->accountAttributeId) : std::nullopt;
}

UserRole AccountFormNotifier::previousRole() const
{
    return _editing ? _editing->authority() : UserRole::general;
}

bool AccountFormNotifier::doneButtonState(bool ok) const
{
    const QString &password = _password->text();
    const QString &confirm = _passwordConfirm->text();
    const bool lengthsValid =
        PasswordValidator::isValidPasswordLength(password) && PasswordValidator::isValidPasswordLength(confirm);
    // Passes while no role is set; registration asks for the role separately below.
    const bool attributeReady = !_role || !carriesAccountLink(*_role) || _attribute.has_value();
    if (!_editing) {
        const bool roleChosen = _role && *_role != UserRole::systemAdmin;
        return !_userId->text().isEmpty() && lengthsValid && roleChosen && attributeReady && ok;
    }
    // A system administrator's form needs both passwords at a valid length; other edits need them
    // only once the password field holds text. Text in the confirmation field alone falls through
    // to the change rule, and the mismatch check on the done tap catches it.
    if (editsSystemAdmin() || !password.isEmpty()) {
        return lengthsValid && ok && attributeReady;
    }
    const std::optional<qint64> before =
        _editing->accountAttribute ? std::optional(_editing->accountAttribute->accountAttributeId) : std::nullopt;
    // A touched flag counts even when the value ends up the same: picking attribute 7 again on an
    // account that already has 7 enables done.
    const bool changedAnything = _role != std::optional(_editing->authority()) || _roleTouched ||
                                 accountAttributeId() != before || _attributeTouched;
    return changedAnything && attributeReady;
}

void AccountFormNotifier::recompute()
{
    setDone(doneButtonState(true));
    emit changed();
}

void AccountFormNotifier::onPasswordEdited()
{
    _passwordMismatch = false;
    _passwordClassError = false;
    recompute();
}

void AccountFormNotifier::setDone(bool done)
{
    _done = done;
}

bool AccountFormNotifier::passesPasswordChecks(bool skipClassesWhenEmpty)
{
    const QString &password = _password->text();
    // The mismatch is tested first, so one run raises at most one message. With
    // skipClassesWhenEmpty, an empty password passes only when the confirmation is empty too.
    if (password != _passwordConfirm->text()) {
        _passwordMismatch = true;
    } else if (!(skipClassesWhenEmpty && password.isEmpty()) && !PasswordValidator::hasCharacterClasses(password)) {
        _passwordClassError = true;
    } else {
        return true;
    }
    // Not recompute: that evaluates the rule with ok true and could switch done straight back on.
    setDone(false);
    emit changed();
    return false;
}

std::optional<AddAccountEntity> AccountFormNotifier::addAccountEntity()
{
    // Typing does not clear this message, so a new attempt takes it down before the checks run.
    if (_userAlreadyExists) {
        _userAlreadyExists = false;
        emit changed();
    }
    if (!passesPasswordChecks(false)) {
        return std::nullopt;
    }
    return AddAccountEntity{.companyId = SharedPreference::getCompanyId(),
                            .userId = _userId->text(),
                            .password = _password->text(),
                            .role = code(_role.value_or(UserRole::general)).toString()};
}

std::optional<EditingAccountEntity> AccountFormNotifier::editingAccountEntity()
{
    if (!_editing || !passesPasswordChecks(true)) {
        return std::nullopt;
    }
    // The ID comes from the edited account, not from the text field, so typing there never
    // redirects the request to another account.
    return EditingAccountEntity{.companyId = SharedPreference::getCompanyId(),
                                .userId = _editing->userId,
                                .password = _password->text(),
                                .role = code(_role.value_or(previousRole())).toString()};
}

void AccountFormNotifier::refuse(bool userAlreadyExists)
{
    _userAlreadyExists = userAlreadyExists;
    setDone(false);
    emit changed();
}

} // namespace hv
