#pragma once

#include <memory>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/auth.h"
#include "model/entity/user.h"
#include "state/provider_element.h"
#include "ui/home/home_notifier.h"

namespace hv {

class ProviderContainer;

// The root route's widget: shows the login screen while nobody is signed in and the map page otherwise,
// and reacts to the session. A sign-out (unless the first-time setup is being cancelled) and a sign-in
// replace every route with a new home, which chooses again from the cached token. Each home ends an
// offline login left over from an earlier calendar day and starts the migration check; it does so again
// whenever the local database is reopened, keeping the page it shows when the choice stays the same.
class KivoNureHome final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KivoNureHome)

public:
    explicit KivoNureHome(ProviderContainer &container, QWidget *parent = nullptr);
    ~KivoNureHome() override;

    // The page shown: the login screen or the map page.
    QWidget *page() const { return _page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Choice { none, login, map };

    // Steps that run on creation and after the database was reopened.
    void build();
    void expireOfflineLogin();
    void forcedLogout();
    void show(Choice choice);
    void onSessionChanged(const std::shared_ptr<const Auth> &prev, const std::shared_ptr<const Auth> &next);
    void onLoginUserChanged(const std::shared_ptr<User> &prev, const std::shared_ptr<User> &next);
    // The signed-in user's details are read: on to a new home, through the first-time setup if it is pending.
    void onSignInState(const HomeState &state);
    QCoro::Task<> setupLocalDbThenRoute();
    // Replaces every route with a new home; this one stops reacting at once.
    void replaceWithNewHome();
    void unhook();

    ProviderContainer &_container;
    HomeNotifier &_notifier;
    ProviderSubscription _session;
    ProviderSubscription _loginUser;
    ProviderSubscription _signIn;
    ProviderSubscription _database;
    // False once its route is removed or it has handed over to a new home.
    bool _hooked = true;
    bool _watchingRoute = false;
    Choice _choice = Choice::none;
    QWidget *_page = nullptr;
};

} // namespace hv
