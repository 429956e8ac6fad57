/*
 * Chooses between the login page and the map page, and hands over to a fresh home when the session
 * changes. The constructor subscribes to four providers and then runs build(), which a reopening
 * database runs again. A sign-in, a sign-out and a completed setup all end in
 * replaceWithNewHome(), which closes the subscriptions before it opens the next home, so two homes
 * do not react to one change. _hooked is the shared switch: once it is false, queued and resumed
 * steps return without acting.
 */
#include "ui/home/kivo_nure_home.h"

#include <variant>

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/migration_provider.h"
#include "ui/home/home_notifier.h"
#include "ui/home/home_pages.h"

using namespace Qt::StringLiterals;

namespace hv {

KivoNureHome::KivoNureHome(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _notifier(container.notifier(homeNotifierProvider))
{
    setObjectName(u"kivoNureHome"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _session = _container.listen(sessionStateProvider,
                                 [this](const std::shared_ptr<const Auth> &prev,
                                        const std::shared_ptr<const Auth> &next) { onSessionChanged(prev, next); });
    _loginUser = _container.listen(loginUserProvider,
                                   [this](const std::shared_ptr<User> &prev, const std::shared_ptr<User> &next) {
                                       onLoginUserChanged(prev, next);
                                   });
    _signIn = _container.listen(homeNotifierProvider,
                                [this](const HomeState &, const HomeState &next) { onSignInState(next); });
    // The database starting to open again is a reopened database.
    _database = _container.listen(localDbOpeningProvider, [this](bool, bool opening) {
        if (opening) {
            build();
        }
    });
    // Comes after the listeners are in place, so a state change that build() sets off is not
    // missed.
    build();
}

KivoNureHome::~KivoNureHome() = default;

void KivoNureHome::build()
{
    expireOfflineLogin();
    // Started but not waited for, so the page is chosen and shown while the migration check may
    // still be running.
    detach(performMigrationIfNeeded(_container));
    if (!_notifier.isSignedIn()) {
        _notifier.clearSearches();
        show(Choice::login);
        return;
    }
    detach(_notifier.loadUserDetail());
    show(Choice::map);
}

void KivoNureHome::expireOfflineLogin()
{
    if (_notifier.offlineLoginExpired()) {
        // Queued, so the logout runs from the event loop and not inside the constructor or a
        // provider callback. Qt drops the call if this home is deleted first.
        QMetaObject::invokeMethod(this, &KivoNureHome::forcedLogout, Qt::QueuedConnection);
    }
}

void KivoNureHome::forcedLogout()
{
    // This home may have handed over since the call was queued; the new home has made the same
    // check in its own build().
    if (!_hooked) {
        return;
    }
    detach(_notifier.forcedLogout());
}

void KivoNureHome::show(Choice choice)
{
    // _choice starts as none, so the first call passes.
    if (choice == _choice) {
        return;
    }
    _choice = choice;
    // The old page goes first, so the layout holds one page at a time; on the first call _page is
    // null and delete does nothing.
    delete _page;
    const HomePageBuilder build = _container.read(choice == Choice::login ? loginPageProvider : mapPageProvider);
    _page = build(_container);
    layout()->addWidget(_page);
}

void KivoNureHome::onSessionChanged(const std::shared_ptr<const Auth> &prev, const std::shared_ptr<const Auth> &next)
{
    // Set to null passes; null to set (a sign-in) and set to set (a changed token) return.
    if (!prev || next) {
        return; // only a sign-out concerns this listener
    }
    // A cancelled setup ends the session under its dialog: the login screen lies beneath it already.
    const bool setupWasPending = _notifier.signedOut();
    if (!setupWasPending) {
        replaceWithNewHome();
    }
}

void KivoNureHome::onLoginUserChanged(const std::shared_ptr<User> &prev, const std::shared_ptr<User> &next)
{
    // prev must exist, but its id may be empty: "" to "b" and "a" to "b" load the user, while "a"
    // to "a", a first user and a cleared one return.
    if (!prev || !next || next->userId.isEmpty() || prev->userId == next->userId) {
        return;
    }
    detach(_notifier.loadSignedInUser());
}

void KivoNureHome::onSignInState(const HomeState &state)
{
    const auto *loaded = std::get_if<HomeUserLoaded>(&state);
    if (!loaded) {
        return;
    }
    if (loaded->setupLocalDb) {
        detach(setupLocalDbThenRoute());
    } else {
        replaceWithNewHome();
    }
}

QCoro::Task<> KivoNureHome::setupLocalDbThenRoute()
{
    const QPointer<KivoNureHome> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    ProviderContainer &container = _container;
    QWidget *dialog = container.read(setupLocalDbPageProvider)(container);
    const std::optional<DialogActionType> action =
        co_await navigator->push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
    // self is tested before the member _hooked, since this home may be deleted during the wait. An
    // empty action, from a close without a value, is unequal to complete and stops here too.
    if (!self || !_hooked || action != DialogActionType::complete) {
        co_return;
    }
    replaceWithNewHome();
}

void KivoNureHome::replaceWithNewHome()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !_hooked) {
        return;
    }
    // Must precede the opening: a provider change during the swap could otherwise start a second
    // replacement.
    unhook();
    navigator->openReplacingAll(new KivoNureHome(_container), RouteOptions::page());
}

void KivoNureHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor runs before this home is in a route, so the watch is set up on show. A false
    // result leaves the flag clear and the next show event tries again.
    if (!_watchingRoute) {
        _watchingRoute = Navigator::whenRouteRemoved(this, [this] { unhook(); });
    }
}

// Runs on the handover and on the route's removal, so it may run twice for one home.
void KivoNureHome::unhook()
{
    _hooked = false;
    _session.close();
    _loginUser.close();
    _signIn.close();
    _database.close();
}

} // namespace hv
