#include "ui/home/kivo_nure_home.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "common/util/shared_preference.h"
#include "common/util/token_storage.h"
#include "model/local_db/isar_provider.h"
#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/home/home_seams.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using DatabaseState = AsyncValue<std::shared_ptr<LocalDb>>;

// An offline login lasts until the local calendar day changes. A stored time that cannot be read counts as
// expired.
bool offlineLoginExpired(const QDateTime &now)
{
    if (SharedPreference::getRole() != code(UserRole::emergency)) {
        return false;
    }
    const std::optional<QString> stored = SharedPreference::getString(PreferenceKey::kOfflineEmLoginTime);
    if (!stored) {
        return false;
    }
    const std::optional<QDateTime> loggedInAt = SharedPreference::parseLocalDateTime(*stored);
    return !loggedInAt || loggedInAt->date() != now.toLocalTime().date();
}

} // namespace

KivoNureHome::KivoNureHome(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _seams(container.read(homeSeamsProvider))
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
    // A new build of the database provider is a reopened database.
    _database = _container.listen(isarProvider, [this](const DatabaseState &prev, const DatabaseState &next) {
        if (next.isLoading() && !prev.isLoading()) {
            build();
        }
    });
    build();
}

KivoNureHome::~KivoNureHome() = default;

void KivoNureHome::build()
{
    expireOfflineLogin();
    detach(_seams->performMigrationIfNeeded(_container));
    if (!TokenStorage::cachedToken()) {
        _seams->clearSearchedAddress(_container);
        _seams->clearSearchedCoordinate(_container);
        show(Choice::login);
        return;
    }
    detach(_seams->fetchUserDetail(_container));
    show(Choice::map);
}

void KivoNureHome::expireOfflineLogin()
{
    if (offlineLoginExpired(_container.clock().now())) {
        QMetaObject::invokeMethod(this, &KivoNureHome::forcedLogout, Qt::QueuedConnection);
    }
}

void KivoNureHome::forcedLogout()
{
    if (!_hooked) {
        return;
    }
    _seams->resetRpSearchCondition(_container, true);
    detach(_container.notifier(sessionStateProvider).logout());
}

void KivoNureHome::show(Choice choice)
{
    if (choice == _choice) {
        return;
    }
    _choice = choice;
    delete _page;
    _page = choice == Choice::login ? _seams->loginPage(_container) : _seams->mapPage(_container);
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
    const std::shared_ptr<const HomeSeams> seams = _seams;
    ProviderContainer &container = _container;
    co_await seams->fetchUserDetail(container);
    if (!self || !_hooked) {
        co_return;
    }
    if (shouldSetupLocalDb) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator) {
            co_return;
        }
        QWidget *dialog = seams->setupLocalDbPage(container);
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
    watchRouteRemoval();
}

void KivoNureHome::watchRouteRemoval()
{
    if (_watchingRoute) {
        return;
    }
    const Navigator *navigator = Navigator::of(this);
    const RouteHandle route = navigator ? navigator->routeOf(this) : RouteHandle();
    if (route.isNull()) {
        return;
    }
    _watchingRoute = true;
    // The widget goes later; it must not react to anything once its route is gone.
    connect(&navigator->stack(), &RouteStack::removed, this, [this, route](const RouteHandle &removed) {
        if (removed == route) {
            unhook();
        }
    });
}

void KivoNureHome::unhook()
{
    _hooked = false;
    _session.close();
    _loginUser.close();
    _database.close();
}

} // namespace hv
