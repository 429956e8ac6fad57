#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QStringList>
#include <QTest>

#include "model/local_db/local_read_providers.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/location_fakes.h"
#include "support/navigator_window.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/menu/menu_screens.h"

namespace hv::test {

// One administration screen's surroundings: the process-wide services, a provider container over the fake
// base repository (and any further overrides), the prefectures of the local database, and a 1920 x 1080
// window with a navigator. Every dialog the navigator shows is recorded by class name, "(fixed)" when
// nobody may dismiss it.
class AdminRig final
{
public:
    explicit AdminRig(std::vector<ProviderOverride> overrides = {})
        : _repository(std::make_shared<FakeLocationRepository>())
    {
        // The program's routes, as the root page installs them; a test's own routes come later and win.
        overrides.insert(overrides.begin(), menuRoutesProvider.overrideWithValue(makeScreenMenuRoutes()));
        overrides.push_back(
            locationRepositoryProvider.overrideWithValue(std::shared_ptr<LocationRepository>(_repository)));
        overrides.push_back(prefecturesProvider.overrideWithValue(QList<std::shared_ptr<Prefecture>>{
            std::make_shared<Prefecture>(Prefecture{QStringLiteral("11"), QStringLiteral("埼玉県")}),
            std::make_shared<Prefecture>(Prefecture{QStringLiteral("13"), QStringLiteral("東京都")})}));
        _container = std::make_unique<ProviderContainer>(_clock, std::move(overrides));
        _window.emplace(QSize(1920, 1080));
        QObject::connect(
            &_window->navigator().stack(), &RouteStack::pushed, _container.get(), [this](const RouteHandle &route) {
                const QWidget *shown = _window->navigator().widgetOf(route);
                if (route.options().kind == RouteKind::dialog && shown) {
                    const QString name =
                        QString::fromLatin1(shown->metaObject()->className()).remove(QStringLiteral("hv::"));
                    dialogs << name + (route.options().dismissable ? QString() : QStringLiteral(" (fixed)"));
                }
            });
    }
    ~AdminRig()
    {
        _window.reset();
        _container.reset();
    }
    Q_DISABLE_COPY_MOVE(AdminRig)

    QStringList dialogs;

    ProviderContainer &container() { return *_container; }
    FakeLocationRepository &repository() { return *_repository; }
    Navigator &navigator() { return _window->navigator(); }
    NavigatorWindow &window() { return *_window; }

    // Opens a page as the menus do and waits until it shows.
    template <class Page>
    Page *openPage()
    {
        auto *page = new Page(*_container);
        navigator().open(page, RouteOptions::page());
        if (!QTest::qWaitForWindowExposed(page)) {
            qWarning("the page was not shown");
        }
        return page;
    }

    // The shown widget of that type and name, or nullptr; closed routes may linger hidden until deleted.
    template <class T = QWidget>
    T *shown(const QString &name = {})
    {
        for (T *widget : navigator().findChildren<T *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // Clicks the shown, enabled button of that objectName.
    bool click(const QString &name, QWidget *inside = nullptr)
    {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : (inside ? inside : &navigator())->findChildren<QAbstractButton *>(name)) {
            if (candidate->isVisible()) {
                button = candidate;
            }
        }
        if (!button || !button->isEnabled()) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // The number of open routes.
    [[nodiscard]] qsizetype routes() { return _window->navigator().stack().routes().size(); }

private:
    std::shared_ptr<FakeLocationRepository> _repository;
    FakeClock _clock;
    std::unique_ptr<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
};

} // namespace hv::test
