#pragma once

#include <memory>
#include <optional>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "../common/menu/menu_test_rig.h"
#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/repository/caution_repository.h"
#include "support/change_list_fakes.h"
#include "support/gate.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"

namespace hv::test {

// A pull waits here while a test holds it.
inline Gate *heldCautionPull = nullptr;

// Counts the caution pulls; each fails, so nothing is written.
class CountingCautions final : public CautionChangeListFake
{
public:
    explicit CountingCautions(int &pulls) : _pulls(pulls) {}

    QCoro::Task<Result<ApiCautions>> fetchCautionsDiff(std::optional<QString>,
                                                       std::optional<CancellationToken>) override
    {
        ++_pulls;
        if (heldCautionPull) {
            co_await *heldCautionPull;
        }
        co_return transportFailure(TransportErrorKind::other);
    }

private:
    int &_pulls;
};

// What the caution form was opened with. It stands in as an empty route placed as the form is; the test
// closes it with the form's answer.
struct CautionForm {
    int opened = 0;
    std::optional<CautionPageType> type;
    std::shared_ptr<const Caution> caution;
    RouteHandle route;
};

// A signed-in user of `role` (preferences filled, so the page stays) on the real map page at 1920 x 1080,
// the caution form answered by `form`, the caution pulls counted.
class MapPageRig final
{
public:
    MapPageRig(MenuCalls &calls, CautionForm &form, int &pulls, std::vector<ProviderOverride> overrides = {})
    {
        overrides.push_back(addModifyCautionPageProvider.overrideWith([&form](Ref) -> AddModifyCautionOpener {
            return [&form](ProviderContainer &, Navigator &navigator, CautionPageType type,
                           std::shared_ptr<const Caution> caution) {
                ++form.opened;
                form.type = type;
                form.caution = std::move(caution);
                auto *standIn = new QWidget;
                standIn->setObjectName(QStringLiteral("cautionFormStandIn"));
                standIn->setFixedSize(480, 300);
                form.route = navigator.open(standIn, AddModifyCautionPage::routeOptions(type));
                return Navigator::resultOf<DialogActionType>(form.route);
            };
        }));
        overrides.push_back(cautionRepositoryProvider.overrideWith(
            [&pulls](Ref) -> std::shared_ptr<CautionRepository> { return std::make_shared<CountingCautions>(pulls); }));
        rig.emplace(calls, std::move(overrides));
    }
    ~MapPageRig() { rig.reset(); }
    Q_DISABLE_COPY_MOVE(MapPageRig)

    // Signs in and opens the page; false when it did not show.
    bool open(UserRole role)
    {
        rig->signIn(role);
        awaitTask(SharedPreference::setBool(PreferenceKey::kDidSetupLocalDb, true));
        page = new MapPage(rig->container());
        rig->navigator().open(page, RouteOptions::page());
        if (!QTest::qWaitForWindowExposed(page)) {
            return false;
        }
        QCoreApplication::processEvents();
        return true;
    }

    ProviderContainer &container() { return rig->container(); }
    MapLayerWidget &map() { return *page->map(); }
    QString state() { return container().read(selectCautionMarkerStateProvider); }
    QList<LatLonMapMarker> pins() { return container().read(latLonPinProvider); }

    // One mouse event on the map at `at` with `button` changing and `buttons` held after it.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, page->map()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(page->map(), &event);
    }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button, button);
    }
    void moveTo(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void click(QPointF at)
    {
        press(at);
        release(at);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(page->map(), &event);
    }

    std::optional<MenuRig> rig;
    QPointer<MapPage> page;
};

} // namespace hv::test
