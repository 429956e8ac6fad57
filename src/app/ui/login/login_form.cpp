/*
 * Collects the three login texts and reports a wish to log in; it checks no credentials itself.
 * Each text change runs through updateLoginButton(), and both Enter in the password and a click
 * end in loginRequested(), after which the owner reads the texts through the accessors. The owner
 * reports back with disableLogin(), showError() and hideError(). Two flags carry state between
 * calls: whether the password is hidden and whether the form has been shown before.
 */
#include "ui/login/login_form.h"

#include <utility>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/form_field.h"
#include "ui/common/kit/gradient_button.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kLoginFormInputHeight = 48;
constexpr int kLoginFormLabelGap = 8;
// Used twice: below each input, and again between the password field and the button.
constexpr int kLoginFormFieldGap = 24;
constexpr int kLoginFormButtonWidth = 274;
constexpr int kLoginFormEyeIconSize = 24;

// Gives the three inputs one look and one length limit. The field has no parent until the form's
// layout adopts it.
FormField *field(const QString &label, const QString &key, const QString &hint)
{
    const FormField::Style style{.label = AppStyle::kLoginFieldLabel,
                                 .input = AppStyle::kLoginInput,
                                 .error = AppStyle::kLoginErrorText,
                                 .hint = AppStyle::kLoginHint,
                                 .inputStyleSheet = AppStyle::loginInputStyleSheet(),
                                 .inputHeight = kLoginFormInputHeight,
                                 .labelGap = kLoginFormLabelGap,
                                 .gapBelowInput = kLoginFormFieldGap};
    auto *result = new FormField(label, key, hint, style);
    result->setMaxLength(LoginForm::kMaxLength);
    return result;
}

} // namespace

LoginForm::LoginForm(QWidget *parent)
    : QWidget(parent), _companyId(field(u"カンパニーID："_s, u"companyIdKey"_s, u"半角英数のみ"_s)),
      _userId(field(u"ユーザーID："_s, u"userIdKey"_s, u"半角英数字および-._@+"_s)),
      _password(field(u"パスワード："_s, u"passwordKey"_s, u"半角英数字および半角記号"_s)),
      _passwordMask(new QAction(this)), _login(new GradientButton(u"ログイン"_s, kLoginFormButtonWidth))
{
    setObjectName(u"loginForm"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The gap under each input separates the fields; the password's error text sits under its gap.
    column->addWidget(_companyId);
    column->addWidget(_userId);
    column->addWidget(_password);
    // The password field's error text serves the whole form: showError() and hideError() go
    // through this field only.
    _password->errorText()->setObjectName(u"loginErrorText"_s);
    column->addSpacing(kLoginFormFieldGap);

    _login->setObjectName(u"loginButtonKey"_s);
    // The inputs start empty, and no textChanged has arrived yet that would work out the button's
    // state.
    _login->setEnabled(false);
    column->addWidget(_login, 0, Qt::AlignHCenter);

    QLineEdit *companyId = _companyId->input();
    QLineEdit *userId = _userId->input();
    QLineEdit *password = _password->input();
    _passwordMask->setObjectName(u"passwordMaskAction"_s);
    password->addAction(_passwordMask, QLineEdit::TrailingPosition);
    // Sets echo mode and icon together; until this call the action has no icon.
    setPasswordMasked(true);
    connect(_passwordMask, &QAction::triggered, this, [this] { setPasswordMasked(!_masked); });

    // textChanged, unlike textEdited, is also emitted for setText(), so prefilled IDs count
    // towards enabling the button.
    for (QLineEdit *edit : {companyId, userId, password}) {
        connect(edit, &QLineEdit::textChanged, this, &LoginForm::updateLoginButton);
    }
    // With the Tab reason a QLineEdit selects its content on focus, so typing replaces a prefilled
    // ID.
    connect(companyId, &QLineEdit::returnPressed, userId, [userId] { userId->setFocus(Qt::TabFocusReason); });
    connect(userId, &QLineEdit::returnPressed, password, [password] { password->setFocus(Qt::TabFocusReason); });
    // Enter is reported whatever the button's state, hence the check. It also stops Enter from
    // repeating a rejected login before an input has changed.
    connect(password, &QLineEdit::returnPressed, this, [this] {
        if (_login->isEnabled()) {
            emit loginRequested();
        }
    });
    connect(_login, &QAbstractButton::clicked, this, &LoginForm::loginRequested);
    // The pairs are given in chain order, each starting where the last one ended; another order
    // could break the chain.
    setTabOrder(companyId, userId);
    setTabOrder(userId, password);
    setTabOrder(password, _login);
}

LoginForm::~LoginForm() = default;

QString LoginForm::companyId() const
{
    return _companyId->text();
}

QString LoginForm::userId() const
{
    return _userId->text();
}

QString LoginForm::password() const
{
    return _password->text();
}

// Judges each input by itself: with "abc" typed as company ID and no user ID, only the user ID is
// filled in. An empty argument leaves its input empty.
void LoginForm::prefill(const QString &companyId, const QString &userId)
{
    if (_companyId->text().isEmpty()) {
        _companyId->input()->setText(companyId);
    }
    if (_userId->text().isEmpty()) {
        _userId->input()->setText(userId);
    }
}

// Needed because a rejection changes no text, so updateLoginButton() does not run. The next edit
// runs it and enables the button again if all three inputs are filled.
void LoginForm::disableLogin()
{
    _login->setEnabled(false);
}

void LoginForm::showError(bool online)
{
    _password->showError(online ? u"入力項目に誤りがあったため、認証に失敗しました"_s
                                : u"入力項目に誤りがある、または端末がオフラインのため、\n認証に失敗しました"_s);
    // Checked from top to bottom: with a company ID and a password but no user ID, the focus goes
    // to the user ID. With all three filled the loop falls through to the password.
    for (FormField *field : {_companyId, _userId, _password}) {
        if (field->text().isEmpty()) {
            field->input()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    _password->input()->setFocus(Qt::OtherFocusReason);
}

void LoginForm::hideError()
{
    _password->hideError();
}

void LoginForm::clearInputFocus()
{
    for (FormField *field : {_companyId, _userId, _password}) {
        if (field->input()->hasFocus()) {
            field->input()->clearFocus();
        }
    }
}

// The exchange returns the old flag while setting it, so only the first show moves the focus;
// later shows leave it alone.
void LoginForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Also in a window that is not active yet: it passes the focus on once it is.
    if (!std::exchange(_shown, true)) {
        _companyId->input()->setFocus(Qt::OtherFocusReason);
    }
}

// Tests for empty texts without trimming, so a single space counts as filled.
void LoginForm::updateLoginButton()
{
    _login->setEnabled(!_companyId->text().isEmpty() && !_userId->text().isEmpty() && !_password->text().isEmpty());
}

// Changes only how the text is displayed, not the text. `_masked` is kept so that the eye action
// can flip it.
void LoginForm::setPasswordMasked(bool masked)
{
    _masked = masked;
    _password->input()->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // A crossed-out eye while the password is hidden, an open one while it shows.
    _passwordMask->setIcon(HovantaIcons::icon(masked ? HovantaIcons::visibilityOff : HovantaIcons::visibility,
                                              kLoginFormEyeIconSize, AppStyle::kLoginEyeIcon));
}

} // namespace hv
