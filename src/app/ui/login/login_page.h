#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "state/provider_element.h"
#include "state/route_stack.h"
#include "ui/login/login_notifier.h"

namespace hv {

class LoginForm;
class ProviderContainer;

// The login screen: logo and version, the form, and the links to the privacy policy, the open-source
// licences and the maker. A login shows the busy overlay and hands the texts to loginNotifierProvider; the
// page then follows that notifier's changes (never its current state, which may be an earlier login's).
// Every outcome closes the overlay except an accepted offline login, whose screen the home replaces.
class LoginPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginPage)

public:
    explicit LoginPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LoginPage() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildColumn();
    QWidget *buildLinks();
    void prefill();
    void loginAction();
    void onLoginState(const LoginState &state);
    QCoro::Task<> showLoginError();
    // Closes the overlay, shows the version dialog when the server names another version and starts the
    // session unless the user stays in that dialog.
    QCoro::Task<> continueSignIn(LoginAccepted accepted);
    void closeOverlay();
    void openUrl(const QString &url);

    ProviderContainer &_container;
    LoginForm *_form = nullptr;
    ProviderSubscription _loginState;
    ProviderSubscription _session;
    RouteHandle _overlay;
};

} // namespace hv
