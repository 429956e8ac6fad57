#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>

#include "common/constant/user_role.h"
#include "model/entity/account_attribute.h"
#include "model/entity/add_account_entity.h"
#include "model/entity/user.h"

namespace hv {

class TextController;

// The input of the account form, owned by its dialog so that nothing typed (the passwords least of all)
// outlives it: the three texts, the chosen role and attribute, whether the user picked them, the done flag,
// the inline messages and the password masks. Every change of a text or pick recomputes the done flag;
// a change of either password also hides the mismatch and character-class messages. changed() follows every
// change of a flag, the role or the attribute.
class AccountFormNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountFormNotifier)

public:
    // `editing` is the account being changed; null when registering one.
    explicit AccountFormNotifier(std::shared_ptr<const User> editing, QObject *parent = nullptr);
    ~AccountFormNotifier() override;

    [[nodiscard]] TextController *userIdController() const { return _userId; }
    [[nodiscard]] TextController *passwordController() const { return _password; }
    [[nodiscard]] TextController *passwordConfirmController() const { return _passwordConfirm; }

    [[nodiscard]] const std::shared_ptr<const User> &editing() const { return _editing; }
    [[nodiscard]] bool editsSystemAdmin() const { return User::isSystemAdmin(_editing.get()); }
    // None until a role is chosen.
    [[nodiscard]] const std::optional<UserRole> &role() const { return _role; }
    [[nodiscard]] const std::optional<AccountAttribute> &attribute() const { return _attribute; }
    // The roles offered, in order; the system administrator only when one is edited.
    [[nodiscard]] QList<UserRole> roleItems() const;
    // Registering: once a role without a link was picked; editing: while the role has no link.
    [[nodiscard]] bool isAttributeDisabled() const;

    [[nodiscard]] bool isDoneEnabled() const { return _done; }
    [[nodiscard]] bool showsUserAlreadyExists() const { return _userAlreadyExists; }
    [[nodiscard]] bool showsPasswordClassError() const { return _passwordClassError; }
    [[nodiscard]] bool showsPasswordMismatch() const { return _passwordMismatch; }
    [[nodiscard]] bool isPasswordMasked() const { return _passwordMasked; }
    [[nodiscard]] bool isPasswordConfirmMasked() const { return _passwordConfirmMasked; }

    // The user's picks.
    void pickRole(UserRole role);
    void pickAttribute(const AccountAttribute &attribute);
    // The edited account's values, shown once the form stands; they count as no pick.
    void preselectRole();
    void preselectAttribute();
    void togglePasswordMask();
    void togglePasswordConfirmMask();

    // The checks of the done button: on a failure the message shows, done turns off and nothing returns.
    // Otherwise the request record, for the signed-in user's company.
    [[nodiscard]] std::optional<AddAccountEntity> addAccountEntity();
    [[nodiscard]] std::optional<EditingAccountEntity> editingAccountEntity();
    // The chosen attribute's ID, for the link.
    [[nodiscard]] std::optional<qint64> accountAttributeId() const;
    // The edited account's role before the change (general when it has none).
    [[nodiscard]] UserRole previousRole() const;

    // A request failed: done stays off until the next change, and the ID message shows when asked.
    void refuse(bool userAlreadyExists);

    // The done rule, with `ok` false right after a failed check.
    [[nodiscard]] bool doneButtonState(bool ok) const;

signals:
    void changed();

private:
    void recompute();
    void onPasswordEdited();
    // Runs the two checks of the done tap; false when one failed.
    bool passesPasswordChecks(bool skipClassesWhenEmpty);
    void setDone(bool done);

    std::shared_ptr<const User> _editing;
    TextController *_userId;
    TextController *_password;
    TextController *_passwordConfirm;
    std::optional<UserRole> _role;
    std::optional<AccountAttribute> _attribute;
    bool _roleTouched = false;
    bool _attributeTouched = false;
    bool _done = false;
    bool _userAlreadyExists = false;
    bool _passwordClassError = false;
    bool _passwordMismatch = false;
    bool _passwordMasked = true;
    bool _passwordConfirmMasked = true;
};

} // namespace hv
