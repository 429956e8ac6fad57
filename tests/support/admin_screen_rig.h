#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/entity/location.h"
#include "support/group_attribute_fakes.h"
#include "ui/common/menu/menu_test_rig.h"

namespace hv::test {

// An administration screen of a signed-in system administrator over the fake server, in a 1920 x 1080
// window. The dialogs the navigator shows are recorded in calls() as "dialog <class>" with "(fixed)" when
// nobody may dismiss them. One rig per test case.
class AdminScreenRig final
{
    AppFixture _app; // before everything that reads the process-wide services

public:
    // Without fake repositories the screens reach the server of the overrides.
    explicit AdminScreenRig(std::vector<ProviderOverride> overrides = {}, bool fakeRepositories = true)
    {
        std::vector<ProviderOverride> all;
        if (fakeRepositories) {
            all = fakeAdminRepositories(server);
        }
        all.push_back(loginUserNotifierProvider.overrideWith([](Ref ref) {
            return std::shared_ptr<LoginUserNotifier>(std::make_shared<QuietLoginUserNotifier>(std::move(ref)));
        }));
        all.insert(all.end(), overrides.begin(), overrides.end());
        _menus.emplace(_calls, std::move(all));
        _menus->setOnline(true);
        _menus->signIn(UserRole::systemAdmin);
    }
    ~AdminScreenRig() { _menus.reset(); }
    Q_DISABLE_COPY_MOVE(AdminScreenRig)

    ProviderContainer &container() { return _menus->container(); }
    Navigator &navigator() { return _menus->navigator(); }
    NavigatorWindow &window() { return _menus->window(); }
    QStringList dialogs() const { return _calls.calls.filter(QStringLiteral("dialog ")); }
    void clearDialogs() { _calls.clear(); }

    // Opens the page as the menus do and waits until it shows.
    template <class Page>
    Page *openPage()
    {
        auto *page = new Page(container());
        navigator().open(page, RouteOptions::page());
        if (!QTest::qWaitForWindowExposed(page)) {
            qWarning("the page was not shown");
        }
        return page;
    }
    QWidget *top() { return _menus->window().top(); }
    template <class T>
    T *topAs()
    {
        return qobject_cast<T *>(top());
    }
    // Closes the top route as its own buttons would.
    void closeTop(std::any result = {}) { navigator().pop(std::move(result)); }
    qsizetype calls(const QString &call) const { return server.calls.count(call); }

    AdminServer server;

private:
    MenuCalls _calls;
    std::optional<MenuRig> _menus;
};

// What a dialog closed with, filled once it has closed.
using DialogOutcome = std::shared_ptr<std::optional<std::optional<DialogActionType>>>;

inline QCoro::Task<> recordOutcome(QCoro::Task<std::optional<DialogActionType>> dialog, DialogOutcome outcome)
{
    outcome->emplace(co_await dialog);
}

// A base with only its id and name, as the lists of the forms show it.
inline std::shared_ptr<Location> baseNamed(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

} // namespace hv::test
