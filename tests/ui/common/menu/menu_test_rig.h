#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QStringList>
#include <QTest>

#include "common/constant/preference_key.h"
#include "common/constant/user_role.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/local_read_providers.h"
#include "state/connectivity_state.h"
#include "state/local_db_update_flags.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity_source.h"
#include "support/map_tile_files.h"
#include "support/navigator_window.h"
#include "support/temporary_directories.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/local_db/update_local_db_page.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/menu/menu_screens.h"
#include "ui/common/menu/stack_menu_bar.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"

namespace hv::test {

// What the menus asked of the search, the update and the user's details, in order.
struct MenuCalls {
    QStringList calls;
    // Update notifiers built so far; each sync asks for a fresh one.
    int updateNotifiers = 0;

    void clear() { calls.clear(); }
};

// Records the resets; a logout's reset says whether the session was still there.
class RecordingSearch final : public SidePanelSearch
{
public:
    explicit RecordingSearch(MenuCalls &calls) : _calls(calls) {}

    void clearSearchedAddress() override { _calls.calls << QStringLiteral("address"); }
    void clearSearchedCoordinate() override { _calls.calls << QStringLiteral("coordinate"); }
    void resetRpSearchCondition(bool isLogout) override
    {
        QString call = QStringLiteral("reset %1").arg(int(isLogout));
        if (isLogout) {
            call += TokenStorage::cachedToken() ? QStringLiteral(" signed in") : QStringLiteral(" signed out");
        }
        _calls.calls << call;
    }

private:
    MenuCalls &_calls;
};

// An update that does nothing; it counts how many were built.
class FakeUpdateNotifier final : public UpdateLocalDbNotifier
{
public:
    FakeUpdateNotifier(Ref ref, MenuCalls &calls) : UpdateLocalDbNotifier(std::move(ref)) { ++calls.updateNotifiers; }

    QCoro::Task<> fetchLocalDb() override { co_return; }
    QCoro::Task<> updateLocalDb() override { co_return; }
};

// The user's details stay as the session gives them; nothing goes to a server.
class QuietLoginUserNotifier final : public LoginUserNotifier
{
public:
    using LoginUserNotifier::LoginUserNotifier;

    QCoro::Task<> fetchUserDetail() override { co_return; }
};

// A session of the role; offline ones carry the empty token.
inline Auth sessionOf(UserRole role, bool offline = false)
{
    return {.accessToken = offline ? QString() : QStringLiteral("tok"),
            .companyId = QStringLiteral("C001"),
            .userId = QStringLiteral("u1"),
            .role = code(role).toString()};
}

// The menus' surroundings for one test case: the process-wide services, a provider container with the
// recorders above (and any further overrides), connectivity the test sets, and a 1920 x 1080 window with a
// navigator. Every dialog the navigator shows is recorded as "dialog <name>" with "(fixed)" when nobody
// may dismiss it.
class MenuRig final
{
public:
    explicit MenuRig(MenuCalls &calls, std::vector<ProviderOverride> overrides = {}) : _calls(calls)
    {
        // The program's routes, as the root page installs them; a test's own routes come later and win.
        overrides.insert(overrides.begin(), menuRoutesProvider.overrideWithValue(makeScreenMenuRoutes()));
        overrides.push_back(sidePanelSearchProvider.overrideWithValue(
            std::shared_ptr<SidePanelSearch>(std::make_shared<RecordingSearch>(calls))));
        overrides.push_back(
            updateLocalDbProvider.overrideWith([&calls](Ref ref) -> std::unique_ptr<UpdateLocalDbNotifier> {
                return std::make_unique<FakeUpdateNotifier>(std::move(ref), calls);
            }));
        overrides.push_back(isarProvider.overrideWithValue(std::shared_ptr<LocalDb>()));
        // The map's markers read the stored points, cautions and groups.
        overrides.push_back(rendezvousPointProvider.overrideWithValue(QList<std::shared_ptr<RendezvousPoint>>()));
        overrides.push_back(cautionsProvider.overrideWithValue(QList<std::shared_ptr<Caution>>()));
        overrides.push_back(locationGroupProvider.overrideWithValue(QList<std::shared_ptr<LocationGroup>>()));
        // The search form's dropdowns read the groups, prefectures and cities.
        overrides.push_back(locationGroupRPDisplayProvider.overrideWithValue(QList<std::shared_ptr<LocationGroup>>()));
        overrides.push_back(prefecturesProvider.overrideWithValue(QList<std::shared_ptr<Prefecture>>()));
        overrides.push_back(allCitiesProvider.overrideWithValue(QList<std::shared_ptr<City>>()));
        // Its tiles come from an empty folder of their own, never from the network.
        for (ProviderOverride &tiles : offlineTileCache(std::make_shared<TemporaryDirectories>())) {
            overrides.push_back(std::move(tiles));
        }
        _container = std::make_unique<ProviderContainer>(_clock, std::move(overrides));
        _binder = std::make_unique<ConnectivityBinder>(_connectivity, *_container);
        _window.emplace(QSize(1920, 1080));
        QObject::connect(
            &_window->navigator().stack(), &RouteStack::pushed, _container.get(),
            [this, &calls](const RouteHandle &route) {
                const QWidget *shown = _window->navigator().widgetOf(route);
                if (route.options().kind == RouteKind::dialog && shown) {
                    const QString name =
                        QString::fromLatin1(shown->metaObject()->className()).remove(QStringLiteral("hv::"));
                    const bool fixed = !route.options().dismissable;
                    calls.calls << QStringLiteral("dialog ") + name + (fixed ? QStringLiteral(" (fixed)") : QString());
                }
            });
    }
    ~MenuRig()
    {
        _window.reset();
        _binder.reset();
        _container.reset();
    }
    Q_DISABLE_COPY_MOVE(MenuRig)

    ProviderContainer &container() { return *_container; }
    NavigatorWindow &window() { return *_window; }
    Navigator &navigator() { return _window->navigator(); }
    FakeClock &clock() { return _clock; }
    StackMenuBarNotifier &menu() { return _container->notifier(menuStateProvider); }
    StackMenuState menuState() { return _container->read(menuStateProvider); }

    // The side panel's bar as a page's body over a plain map, shown. Its callbacks are recorded as
    // "result <latitude> <longitude> <id>", "onTapResetButton" and "onTapSyncData".
    StackMenuBar *openBar()
    {
        auto *map = new QWidget;
        map->setObjectName(QStringLiteral("plainMap"));
        auto *bar = new StackMenuBar(
            *_container, map,
            [this](double latitude, double longitude, qint64 id) {
                _calls.calls << QStringLiteral("result %1 %2 %3").arg(latitude).arg(longitude).arg(id);
            },
            [this] { _calls.calls << QStringLiteral("onTapResetButton"); },
            [this] { _calls.calls << QStringLiteral("onTapSyncData"); });
        _window->navigator().open(bar, RouteOptions::page());
        if (!QTest::qWaitForWindowExposed(bar)) {
            qWarning("the bar was not shown");
        }
        return bar;
    }

    void setOnline(bool online)
    {
        _connectivity.change({online ? ConnectivityResult::wifi : ConnectivityResult::none});
        QCoreApplication::processEvents();
    }
    // Signs in through the session, as the login does.
    void signIn(UserRole role, bool offline = false)
    {
        awaitTask(_container->notifier(sessionStateProvider).login(sessionOf(role, offline)));
    }

    // The shown widget of that type, or nullptr; replaced routes may linger hidden until deleted.
    template <class T>
    T *shown(const QString &name = {})
    {
        for (T *widget : _window->navigator().findChildren<T *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // Clicks the shown button of that objectName.
    bool click(const QString &name)
    {
        auto *button = shown<QAbstractButton>(name);
        if (!button || !button->isEnabled()) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

private:
    MenuCalls &_calls;
    FakeClock _clock;
    FakeConnectivitySource _connectivity;
    std::unique_ptr<ProviderContainer> _container;
    std::unique_ptr<ConnectivityBinder> _binder;
    std::optional<NavigatorWindow> _window;
};

} // namespace hv::test
