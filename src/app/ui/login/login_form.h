#pragma once

#include <QWidget>

class QAction;

namespace hv {

class FormField;
class GradientButton;

// The three inputs of the login screen with their labels, the inline error text and the login button.
// The button is enabled exactly while all three inputs hold text; Enter moves from the company ID to the
// user ID to the password, and in the password asks for a login when the button is enabled. The company ID
// input takes the focus when the form is first shown, so typing starts there. Each input takes at most
// kMaxLength characters, counted as code points.
class LoginForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginForm)

public:
    static constexpr int kMaxLength = 32;

    explicit LoginForm(QWidget *parent = nullptr);
    ~LoginForm() override;

    QString companyId() const;
    QString userId() const;
    QString password() const;

    // Fills the company ID and user ID inputs that are still empty.
    void prefill(const QString &companyId, const QString &userId);
    // Disables the button until an input changes (a rejected login).
    void disableLogin();
    // The inline error text in the wording for the connectivity at this moment (a rejected login). The focus
    // goes to the first empty input, else to the password, so the user can correct it at once.
    void showError(bool online);
    void hideError();
    // Takes the keyboard focus from whichever input holds it.
    void clearInputFocus();

signals:
    void loginRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateLoginButton();
    void setPasswordMasked(bool masked);

    FormField *_companyId;
    FormField *_userId;
    FormField *_password;
    QAction *_passwordMask;
    GradientButton *_login;
    bool _masked = true;
    bool _shown = false;
};

} // namespace hv
