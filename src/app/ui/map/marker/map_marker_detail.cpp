/*
 * Opens the detail of a marker over the map and runs what follows from a caution's edit and delete
 * buttons. Both public functions copy the model into a shared object, build the page and hand it
 * to showNonBarrierDialog, which clears an open detail away and opens the new one in a wrapper
 * route. The caution's callbacks start detached coroutines: each opens a dialog, waits for its
 * result and fetches the changed cautions if it reports a change. They hold the map and the
 * container by QPointer, as either may go while they wait.
 */
#include "ui/map/marker/map_marker_detail.h"

#include <memory>
#include <optional>
#include <utility>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/constant/caution_page_type.h"
#include "common/constant/detail_rendezvous_point_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "model/entity/rendezvous_point.h"
#include "platform/resume_later.h"
#include "state/detach.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/caution/caution_diff_notifier.h"
#include "ui/caution/delete_caution_page.h"
#include "ui/caution/detail_caution_page.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/marker/map_main_markers_notifier.h"
#include "ui/rendezvous_point/detail_over_map_frame.h"
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The route of a detail over the map: it takes the detail's size and gives it all of its own.
class NonBarrierOverlayRoute final : public QWidget
{
public:
    explicit NonBarrierOverlayRoute(QWidget *detail) : _detail(detail)
    {
        setObjectName(u"NonBarrierOverlayRoute"_s);
        // The route becomes the detail's Qt parent and deletes it with itself, so _detail stays
        // valid as long as the route.
        detail->setParent(this);
    }

    QSize sizeHint() const override { return _detail->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // There is no layout, so the detail is fitted by hand; rect() starts at (0, 0), as a
        // child's coordinates need.
        _detail->setGeometry(rect());
    }

private:
    QWidget *_detail;
};

// Shows the detail over the map without a barrier, so the map beside it stays usable. A detail open over the
// map gives way first.
void showNonBarrierDialog(QWidget *map, ProviderContainer &container, QWidget *detail)
{
    // Takes over the detail from the caller: without a map or a navigator it is deleted here,
    // since nothing else would own it.
    Navigator *navigator = map ? Navigator::of(map) : nullptr;
    if (!navigator) {
        delete detail;
        return;
    }
    const RouteHandle mapRoute = navigator->routeOf(map);
    // Another route on top means something lies over the map. One route is popped, and the
    // notifier hears of it before the new detail opens.
    if (!mapRoute.isNull() && navigator->stack().top() != mapRoute) {
        navigator->pop();
        container.read(mapMainMarkersNotifierProvider)->detailGaveWay();
    }
    navigator->open(
        new NonBarrierOverlayRoute(detail),
        RouteOptions::dialog().withBarrier(RouteBarrier::none()).withAlignment(DetailOverMapFrame::kAlignment));
}

void pullCautions(ProviderContainer &container)
{
    detach(container.notifier(cautionDiffNotifierProvider).fetchCautionsDiff());
}

// The parameters are taken by value because the coroutine's frame must keep them after the caller
// has returned.
QCoro::Task<> editCaution(QPointer<QWidget> map, QPointer<ProviderContainer> container,
                          std::shared_ptr<const Caution> caution)
{
    Navigator *navigator = map ? Navigator::of(map) : nullptr;
    if (!navigator || !container) {
        co_return;
    }
    const AddModifyCautionOpener open = container->read(addModifyCautionPageProvider);
    const std::optional<DialogActionType> action =
        co_await open(*container, *navigator, CautionPageType::modify, std::move(caution));
    // The container may have gone while the dialog was open, so its pointer is tested again. A
    // dialog closed without a result gives nullopt, which equals no action and fetches nothing.
    if (action == DialogActionType::add && container) {
        pullCautions(*container);
    }
}

QCoro::Task<> deleteCaution(QPointer<QWidget> map, QPointer<ProviderContainer> container,
                            std::shared_ptr<const Caution> caution)
{
    // One turn later, so the detail has gone; a map closed meanwhile opens nothing.
    const NextTurn nextTurn;
    co_await nextTurn;
    // Looked up only after the wait, since the QPointer may have turned null during that turn.
    Navigator *navigator = map ? Navigator::of(map) : nullptr;
    if (!navigator || !container) {
        co_return;
    }
    const std::optional<DialogActionType> action =
        co_await DeleteCautionPage::open(*container, *navigator, std::move(caution));
    if (action == DialogActionType::delete_ && container) {
        pullCautions(*container);
    }
}

} // namespace

void showRendezvousPointDetail(QWidget *map, ProviderContainer &container, const RendezvousPoint &point)
{
    // The user is read once, at opening, and the point is copied, so the page doesn't depend on
    // the caller's reference.
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    showNonBarrierDialog(map, container,
                         new DetailRendezvousPointPage(container, std::make_shared<const RendezvousPoint>(point), user,
                                                       DetailRendezvousPointPageType::mainPage));
}

void showCautionDetail(QWidget *map, ProviderContainer &container, const Caution &caution)
{
    // One copy serves the page and both callbacks, and lives until the last of them lets go of it.
    const auto shown = std::make_shared<const Caution>(caution);
    const QPointer<QWidget> mapPointer(map);
    const QPointer<ProviderContainer> containerPointer(&container);
    auto onEdit = [mapPointer, containerPointer, shown] { detach(editCaution(mapPointer, containerPointer, shown)); };
    auto onDelete = [mapPointer, containerPointer, shown] {
        detach(deleteCaution(mapPointer, containerPointer, shown));
    };
    showNonBarrierDialog(map, container, new DetailCautionPage(container, shown, onEdit, onDelete));
}

} // namespace hv
