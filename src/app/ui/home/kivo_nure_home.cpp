#include "ui/home/kivo_nure_home.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/migration_provider.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/home/home_notifier.h"
#include "ui/home/home_pages.h"

using namespace Qt::StringLiterals;

namespace hv {

KivoNureHome::KivoNureHome(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _notifier(container.read(homeNotifierProvider))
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
    // The database starting to open again is a reopened database.
    _database = _container.listen(localDbOpeningProvider, [this](bool, bool opening) {
        if (opening) {
            build();
        }
    });
    build();
}

KivoNureHome::~KivoNureHome() = default;

void KivoNureHome::build()
{
    expireOfflineLogin();
    detach(performMigrationIfNeeded(_container));
    if (!_notifier->isSignedIn()) {
        const std::shared_ptr<SidePanelSearch> search = _container.read(sidePanelSearchProvider);
        search->clearSearchedAddress();
        search->clearSearchedCoordinate();
        show(Choice::login);
        return;
    }
    detach(_container.read(loginUserNotifierProvider)->fetchUserDetail());
    show(Choice::map);
}

void KivoNureHome::expireOfflineLogin()
{
    if (_notifier->offlineLoginExpired()) {
        QMetaObject::invokeMethod(this, &KivoNureHome::forcedLogout, Qt::QueuedConnection);
    }
}

void KivoNureHome::forcedLogout()
{
    if (!_hooked) {
        return;
    }
    detach(_notifier->forcedLogout());
}

void KivoNureHome::show(Choice choice)
{
    if (choice == _choice) {
        return;
    }
    _choice = choice;
    delete _page;
    const HomePageBuilder build = _container.read(choice == Choice::login ? loginPageProvider : mapPageProvider);
    _page = build(_container);
    layout()->addWidget(_page);
}

void KivoNureHome::onSessionChanged(const std::shared_ptr<const Auth> &prev, const std::shared_ptr<const Auth> &next)
{
    if (!prev || next) {
        return; // only a sign-out concerns this listener
    }
    const bool shouldSetupLocalDb = _container.read(shouldSetupLocalDbProvider);
    _container.read(loginUserNotifierProvider)->logout();
    // A cancelled setup ends the session under its dialog: the login screen lies beneath it already.
    if (!shouldSetupLocalDb) {
        replaceWithNewHome();
    }
}

void KivoNureHome::onLoginUserChanged(const std::shared_ptr<User> &prev, const std::shared_ptr<User> &next)
{
    const bool shouldSetupLocalDb = _container.read(shouldSetupLocalDbProvider);
    if (!prev || !next || next->userId.isEmpty() || prev->userId == next->userId) {
        return;
    }
    detach(routeAfterSignIn(shouldSetupLocalDb));
}

QCoro::Task<> KivoNureHome::routeAfterSignIn(bool shouldSetupLocalDb)
{
    const QPointer<KivoNureHome> self(this);
    ProviderContainer &container = _container;
    const std::shared_ptr<LoginUserNotifier> user = container.read(loginUserNotifierProvider);
    co_await user->fetchUserDetail();
    if (!self || !_hooked) {
        co_return;
    }
    if (shouldSetupLocalDb) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator) {
            co_return;
        }
        QWidget *dialog = container.read(setupLocalDbPageProvider)(container);
        const std::optional<DialogActionType> action =
            co_await navigator->push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
        if (!self || !_hooked || action != DialogActionType::complete) {
            co_return;
        }
    }
    replaceWithNewHome();
}

void KivoNureHome::replaceWithNewHome()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !_hooked) {
        return;
    }
    unhook();
    detach(navigator->replaceAll<bool>(new KivoNureHome(_container), RouteOptions::page()));
}

void KivoNureHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_watchingRoute) {
        _watchingRoute = Navigator::whenRouteRemoved(this, [this] { unhook(); });
    }
}

void KivoNureHome::unhook()
{
    _hooked = false;
    _session.close();
    _loginUser.close();
    _database.close();
}

} // namespace hv
