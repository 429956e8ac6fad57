#include "ui/login/login_form.h"

#include <utility>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/gradient_button.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QLineEdit *input(const QString &key, const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    edit->setMaxLength(LoginForm::kMaxLength);
    edit->setFixedHeight(AppStyle::kLoginInputHeight);
    edit->setStyleSheet(AppStyle::loginInputStyleSheet());
    AppStyle::kLoginInput.apply(edit);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, AppStyle::kLoginHint);
    edit->setPalette(palette);
    return edit;
}

void addField(QVBoxLayout *column, const QString &label, QLineEdit *edit)
{
    column->addWidget(AppStyle::kLoginFieldLabel.label(label));
    column->addSpacing(AppStyle::kLoginLabelGap);
    column->addWidget(edit);
}

} // namespace

LoginForm::LoginForm(QWidget *parent)
    : QWidget(parent), _companyId(input(u"companyIdKey"_s, u"半角英数のみ"_s)),
      _userId(input(u"userIdKey"_s, u"半角英数字および-._@+"_s)),
      _password(input(u"passwordKey"_s, u"半角英数字および半角記号"_s)), _passwordMask(new QAction(this)),
      _error(AppStyle::kLoginErrorText.label(QString())),
      _login(new GradientButton(u"ログイン"_s, AppStyle::kLoginButtonWidth))
{
    setObjectName(u"loginForm"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addField(column, u"カンパニーID："_s, _companyId);
    column->addSpacing(AppStyle::kLoginFieldGap);
    addField(column, u"ユーザーID："_s, _userId);
    column->addSpacing(AppStyle::kLoginFieldGap);
    addField(column, u"パスワード："_s, _password);

    _error->setObjectName(u"loginErrorText"_s);
    _error->setWordWrap(true);
    _error->hide();
    column->addSpacing(AppStyle::kLoginFieldGap);
    column->addWidget(_error);
    column->addSpacing(AppStyle::kLoginFieldGap);

    _login->setObjectName(u"loginButtonKey"_s);
    _login->setEnabled(false);
    column->addWidget(_login, 0, Qt::AlignHCenter);

    _passwordMask->setObjectName(u"passwordMaskAction"_s);
    _password->addAction(_passwordMask, QLineEdit::TrailingPosition);
    setPasswordMasked(true);
    connect(_passwordMask, &QAction::triggered, this, [this] { setPasswordMasked(!_masked); });

    for (QLineEdit *edit : {_companyId, _userId, _password}) {
        connect(edit, &QLineEdit::textChanged, this, &LoginForm::updateLoginButton);
    }
    connect(_companyId, &QLineEdit::returnPressed, _userId, [this] { _userId->setFocus(Qt::TabFocusReason); });
    connect(_userId, &QLineEdit::returnPressed, _password, [this] { _password->setFocus(Qt::TabFocusReason); });
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        if (_login->isEnabled()) {
            emit loginRequested();
        }
    });
    connect(_login, &QAbstractButton::clicked, this, &LoginForm::loginRequested);
    setTabOrder(_companyId, _userId);
    setTabOrder(_userId, _password);
    setTabOrder(_password, _login);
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

void LoginForm::prefill(const QString &companyId, const QString &userId)
{
    if (_companyId->text().isEmpty()) {
        _companyId->setText(companyId);
    }
    if (_userId->text().isEmpty()) {
        _userId->setText(userId);
    }
}

void LoginForm::disableLogin()
{
    _login->setEnabled(false);
}

void LoginForm::showError(bool online)
{
    _error->setText(online ? u"入力項目に誤りがあったため、認証に失敗しました"_s
                           : u"入力項目に誤りがある、または端末がオフラインのため、\n認証に失敗しました"_s);
    _error->show();
}

void LoginForm::hideError()
{
    _error->hide();
}

void LoginForm::clearInputFocus()
{
    for (QLineEdit *edit : {_companyId, _userId, _password}) {
        if (edit->hasFocus()) {
            edit->clearFocus();
        }
    }
}

void LoginForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Also in a window that is not active yet: it passes the focus on once it is.
    if (!std::exchange(_shown, true)) {
        _companyId->setFocus(Qt::OtherFocusReason);
    }
}

void LoginForm::updateLoginButton()
{
    _login->setEnabled(!_companyId->text().isEmpty() && !_userId->text().isEmpty() && !_password->text().isEmpty());
}

void LoginForm::setPasswordMasked(bool masked)
{
    _masked = masked;
    _password->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // A crossed-out eye while the password is hidden, an open one while it shows.
    _passwordMask->setIcon(HovantaIcons::icon(masked ? HovantaIcons::visibilityOff : HovantaIcons::visibility,
                                              AppStyle::kLoginEyeIconSize, AppStyle::kLoginEyeIcon));
}

} // namespace hv
