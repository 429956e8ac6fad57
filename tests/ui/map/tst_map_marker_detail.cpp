#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "common/constant/user_role.h"
#include "model/entity/caution.h"
#include "model/entity/rendezvous_point.h"
#include "platform/connectivity_source.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/caution/caution_diff_notifier.h"
#include "ui/caution/delete_caution_page.h"
#include "ui/caution/detail_caution_page.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/map/map_display_setting.h"
#include "ui/map/map_page.h"
#include "ui/map/marker/map_marker_detail.h"
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"

using namespace Qt::StringLiterals;
using hv::CautionPageType;
using hv::DialogActionType;
using hv::Navigator;
using hv::ProviderContainer;
using hv::RouteBarrier;
using hv::StateProvider;
using hv::UserRole;

namespace {

// Selects in data rows which of the two details to open; flagOf() gives the matching provider.
enum class Detail { rendezvousPoint, caution };

// Stands for the map area: counts what reaches it.
class MapProbe final : public QWidget
{
public:
    int presses = 0;
    int moves = 0;
    int wheels = 0;
    int enters = 0;

    // Without tracking, Qt delivers move events only while a button is held, and plain hovering
    // would not be counted.
    MapProbe() { setMouseTracking(true); }

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        // An accepted wheel event stops here instead of travelling on to the parent widget.
        event->accept();
    }
    void enterEvent(QEnterEvent *) override { ++enters; }
};

// What the map's edit action handed to the caution form, and what the map looked like then.
struct FormCall {
    // Recorded at the moment of the call, since the route count and the flag may change
    // afterwards. This is how a test can tell that the detail was gone before the form opened.
    CautionPageType type;
    std::optional<qint64> cautionId;
    qsizetype routes;
    bool detailFlag;
};
// Lives at file level because the override takes a plain function, which has no test object to
// write to; init() empties it for each test.
QList<FormCall> formCalls;

QCoro::Task<std::optional<DialogActionType>> answerCancel(ProviderContainer &container, Navigator &navigator,
                                                          CautionPageType type,
                                                          std::shared_ptr<const hv::Caution> caution)
{
    // A QCoro task runs at once up to its first suspension, so the entry exists as soon as the
    // opener has been called. The caution is dereferenced and must not be null.
    formCalls.append(
        {type, caution->cautionId, navigator.stack().routes().size(), container.read(hv::isShowDetailCautionProvider)});
    co_return DialogActionType::cancel;
}

const StateProvider<bool> &flagOf(Detail detail)
{
    return detail == Detail::caution ? hv::isShowDetailCautionProvider : hv::isShowDetailRendezvousPointPageProvider;
}

} // namespace

// Qt's metatype macro specialises a template of Qt and so has to stand in the global namespace;
// the types serve as test data columns.
Q_DECLARE_METATYPE(Detail)
Q_DECLARE_METATYPE(UserRole)

class TestMapMarkerDetail final : public QObject
{
    Q_OBJECT

private:
    // The order matters: the container refers to the clock and the window's widgets refer to the
    // container, so each member is declared after what it depends on.
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<ProviderContainer> _container;
    std::optional<hv::test::NavigatorWindow> _window;
    // Guarded pointers turn null when the widget is deleted, which one test does to the map while
    // the window lives on.
    QPointer<MapProbe> _map;
    QPointer<hv::MapDisplaySetting> _panel;

    Navigator &navigator() { return _window->navigator(); }

    // Only starts the opening and does not wait. The ids 7 and 3 and the point's name are what
    // later checks look for.
    void open(Detail detail)
    {
        if (detail == Detail::caution) {
            hv::showCautionDetail(_map, *_container, hv::Caution{.cautionId = 7, .cautionName = u"送電線"_s});
        } else {
            hv::showRendezvousPointDetail(
                _map, *_container, hv::RendezvousPoint{.rendezvousPointId = 3, .rendezvousPointName = u"河川敷"_s});
        }
    }

    // Opens the detail and waits for its first frame.
    void openShown(Detail detail)
    {
        open(detail);
        // QVERIFY in a helper returns from the helper only; the calling test is marked as failed
        // but runs on.
        QVERIFY(QTest::qWaitFor([&] { return _container->read(flagOf(detail)); }));
    }

    // Recognises a detail by the object name of its route's widget, whichever kind it shows. The
    // page route is not counted, and a route without a widget is skipped.
    int detailRoutes()
    {
        int count = 0;
        for (const hv::RouteHandle &route : _window->navigator().stack().routes()) {
            const QWidget *widget = _window->navigator().widgetOf(route);
            count += widget && widget->objectName() == u"NonBarrierOverlayRoute"_s ? 1 : 0;
        }
        return count;
    }

    template <class T>
    T *top() const
    {
        // Searches below the topmost route's widget, not that widget itself, and yields null when
        // the topmost route shows something else.
        QWidget *route = _window->top();
        return route ? route->findChild<T *>() : nullptr;
    }

    hv::DetailCautionPage *cautionDetail() const { return top<hv::DetailCautionPage>(); }

    // May be called again while a detail is open, to change role or connectivity under it.
    void signInAs(UserRole role, bool online)
    {
        _container->set(hv::map_page::userRoleProvider, role);
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::wifi : hv::ConnectivityResult::none);
    }

    // Fires the menu entry by its object name without opening the menu, and needs a caution detail
    // on top.
    void trigger(const QString &entry)
    {
        hv::DetailCautionPage *detail = cautionDetail();
        QVERIFY(detail);
        auto *action = detail->findChild<QAction *>(entry);
        QVERIFY(action);
        action->trigger();
    }

    void sendWheel(QPoint at)
    {
        QWidget *window = _window->navigator().window();
        // The point is given in the navigator's coordinates and must be converted to the window's.
        // The event then goes to the native window, not to a widget, so Qt itself picks the
        // receiver under the point; that is what shows whether the detail covers the map. A delta
        // of 120 is one notch of a usual wheel.
        const QPoint local = _window->navigator().mapTo(window, at);
        QWheelEvent event(local, window->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(_window->handle(), &event);
    }

    void moveTo(QPoint at)
    {
        // Sent to the window for the same reason as the wheel.
        QTest::mouseMove(_window->handle(), _window->navigator().mapTo(_window->navigator().window(), at));
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        formCalls.clear();
        _fixture.emplace();
        _clock.emplace();
        // With this override the edit action reaches answerCancel() instead of opening the real
        // form.
        _container.emplace(*_clock, std::vector{hv::addModifyCautionPageProvider.overrideWithValue(
                                        hv::AddModifyCautionOpener(&answerCancel))});
        _window.emplace();
        QVERIFY(_window->isActive());
        // The map page as the page route: the map area with the display settings above it.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        _map = new MapProbe;
        layout->addWidget(_map);
        // A child of the page but not in its layout, so it takes no room from the map area.
        _panel = new hv::MapDisplaySetting(*_container, page);
        // This is the bottom route, so a stack with one open detail holds 2 routes and a stack
        // without one holds 1.
        navigator().open(page, hv::RouteOptions::page());
        QVERIFY(QTest::qWaitForWindowExposed(_window->handle()));
    }

    void cleanup()
    {
        // The window goes first, while the container its widgets use still exists.
        _window.reset();
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    // A tap on another marker replaces the open detail: there is never more than one over the map.
    void aSecondMarkerReplacesTheOneDetailRoute_data()
    {
        QTest::addColumn<Detail>("first");
        QTest::addColumn<Detail>("second");
        QTest::newRow("point, point") << Detail::rendezvousPoint << Detail::rendezvousPoint;
        QTest::newRow("point, caution") << Detail::rendezvousPoint << Detail::caution;
        QTest::newRow("caution, point") << Detail::caution << Detail::rendezvousPoint;
        QTest::newRow("caution, caution") << Detail::caution << Detail::caution;
    }
    void aSecondMarkerReplacesTheOneDetailRoute()
    {
        QFETCH(Detail, first);
        QFETCH(Detail, second);
        openShown(first);
        QCOMPARE(detailRoutes(), 1);
        // Not openShown(): the checks below run without an event turn, so the old route must be
        // gone as soon as the new one is opened.
        open(second);
        QCOMPARE(navigator().stack().routes().size(), 2);
        QCOMPARE(detailRoutes(), 1);
        if (second == Detail::caution) {
            QVERIFY(top<hv::DetailCautionPage>());
        } else {
            QVERIFY(top<hv::DetailRendezvousPointPage>());
        }
        QVERIFY(QTest::qWaitFor([&] { return _container->read(flagOf(second)); }));
        QCoreApplication::processEvents();
        // Two details of one kind share a flag, which stays raised. For "point, caution" the
        // point's flag has to be down while the caution's is up.
        QCOMPARE(_container->read(flagOf(first)), first == second);
    }

    // The detail stands at the right without a barrier: clicks, moves, hovering and the wheel beside it
    // reach the map; over it they do not.
    void theMapBesideTheDetailStaysUsable()
    {
        openShown(Detail::rendezvousPoint);
        const hv::RouteOptions &options = navigator().stack().top().options();
        QCOMPARE(options.barrier.kind, RouteBarrier::Kind::none);
        QCOMPARE(options.alignment, QPointF(0.93, 0));
        const QWidget *detail = top<hv::DetailRendezvousPointPage>();
        // For the window height of 600 this is 480 by 498.
        QCOMPARE(detail->size(), QSize(480, qRound(600 * 0.83)));
        const QRect onDetail(detail->mapTo(&navigator(), QPoint(0, 0)), detail->size());
        // Within the dialog insets of 40 px, 0.93 of the way to the right.
        QCOMPARE(onDetail.left(), 40 + qRound((800 - 80 - 480) * 1.93 / 2));

        // Well left of the detail's edge at 272.
        const QPoint beside(100, 300);
        // Starting over the detail makes the next move cross onto the map.
        moveTo(onDetail.center());
        const int moves = _map->moves;
        moveTo(beside);
        QVERIFY(_map->moves > moves);
        QVERIFY(_map->enters > 0);
        sendWheel(beside);
        QCOMPARE(_map->wheels, 1);
        _window->click(beside);
        QCOMPARE(_map->presses, 1);

        const int movesBefore = _map->moves;
        moveTo(onDetail.center());
        sendWheel(onDetail.center());
        // Half the height is 249, so 100 below the centre is still on the detail.
        _window->click(onDetail.center() + QPoint(0, 100));
        QCOMPARE(_map->moves, movesBefore);
        QCOMPARE(_map->wheels, 1);
        QCOMPARE(_map->presses, 1);
        // Neither the click beside the detail nor the one on it has closed it.
        QCOMPARE(detailRoutes(), 1);
    }

    // A replaced detail lowers its flag, so closing the one that replaced it brings the map's controls back.
    void aReplacedDetailKeepsNoControlsHidden_data()
    {
        QTest::addColumn<Detail>("first");
        QTest::addColumn<Detail>("second");
        QTest::newRow("caution, then point") << Detail::caution << Detail::rendezvousPoint;
        QTest::newRow("point, then caution") << Detail::rendezvousPoint << Detail::caution;
    }
    void aReplacedDetailKeepsNoControlsHidden()
    {
        QFETCH(Detail, first);
        QFETCH(Detail, second);
        // Establishes the starting state; otherwise the hidden panel below could prove nothing
        // about the detail.
        QVERIFY(_panel->isVisible());
        openShown(first);
        QVERIFY(!_panel->isVisible());
        openShown(second);
        QVERIFY(!_panel->isVisible());

        // The button belongs to the second detail, the only one left. If the first had kept its
        // flag raised, the panel would stay hidden after this click.
        auto *close = _window->top()->findChild<QToolButton *>(u"closeButton"_s);
        QVERIFY(close);
        _window->click(close);
        QCOMPARE(detailRoutes(), 0);
        QVERIFY(!_container->read(hv::isOpeningMainPageDialogProvider));
        QVERIFY(_panel->isVisible());
        // No late frame of a closed detail raises a flag again.
        QCoreApplication::processEvents();
        // A second turn gives work queued during the first a chance to run.
        QCoreApplication::processEvents();
        QVERIFY(_panel->isVisible());
    }

    void editAndDeleteAreForOnlineCsUsers_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("offered");
        QTest::newRow("cs, online") << UserRole::cs << true << true;
        QTest::newRow("cs, offline") << UserRole::cs << false << false;
        QTest::newRow("general, online") << UserRole::general << true << false;
        QTest::newRow("data administrator, online") << UserRole::dataAdmin << true << false;
        QTest::newRow("system administrator, online") << UserRole::systemAdmin << true << false;
        QTest::newRow("emergency, online") << UserRole::emergency << true << false;
    }
    void editAndDeleteAreForOnlineCsUsers()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, online);
        QFETCH(bool, offered);
        signInAs(role, online);
        openShown(Detail::caution);
        auto *menu = cautionDetail()->findChild<QToolButton *>(u"cautionMenuButton"_s);
        QCOMPARE(menu->isVisible(), offered);
        // Going offline while the detail is open withdraws them.
        signInAs(role, false);
        QVERIFY(!menu->isVisible());
    }

    // "編集" closes the detail and lowers its flag before the form opens with the caution to modify; a form
    // that closes without a save pulls nothing.
    void editClosesTheDetailThenOpensTheForm()
    {
        signInAs(UserRole::cs, true);
        openShown(Detail::caution);
        trigger(u"edit"_s);
        // Checked with no event turn after the trigger, so closing the detail and calling the form
        // must both happen within it.
        QCOMPARE(formCalls.size(), 1);
        QCOMPARE(formCalls.first().type, CautionPageType::modify);
        QCOMPARE(formCalls.first().cautionId, std::optional<qint64>(7));
        // Only the page route is left, so the detail was off the stack when the form was called.
        QCOMPARE(formCalls.first().routes, 1);
        QVERIFY(!formCalls.first().detailFlag);
        QCoreApplication::processEvents();
        // Asks whether the notifier was ever created, which a cancelled form must not cause.
        QVERIFY(!_container->exists(hv::cautionDiffNotifierProvider));
        QVERIFY(_panel->isVisible());
    }

    // "削除" closes the detail; one turn later, if the map is still there, the deletion opens over the usual
    // barrier and only its own buttons close it. A map closed in between opens nothing.
    void deleteWaitsATurnAndNeedsTheMap_data()
    {
        QTest::addColumn<bool>("mapClosed");
        QTest::newRow("map kept") << false;
        QTest::newRow("map closed") << true;
    }
    void deleteWaitsATurnAndNeedsTheMap()
    {
        QFETCH(bool, mapClosed);
        signInAs(UserRole::cs, true);
        openShown(Detail::caution);
        trigger(u"delete"_s);
        // No event turn has passed since the trigger: the detail is closed and its flag lowered,
        // but the deletion is not open yet.
        QCOMPARE(detailRoutes(), 0);
        QVERIFY(!_container->read(hv::isShowDetailCautionProvider));
        QCOMPARE(_window->routesShowing<hv::DeleteCautionPage>(), 0);
        if (mapClosed) {
            // Falls between the closing of the detail and the turn in which the deletion would
            // open. Only the map area goes; the page route stays, so there is still a navigator to
            // open on.
            delete _map;
        }
        if (mapClosed) {
            // That nothing opens cannot be waited for, so a fixed number of turns, more than the
            // one the deletion takes, is run instead.
            for (int turn = 0; turn < 5; ++turn) {
                QCoreApplication::processEvents();
            }
            QCOMPARE(_window->routesShowing<hv::DeleteCautionPage>(), 0);
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return _window->routesShowing<hv::DeleteCautionPage>() == 1; }));
        const hv::RouteOptions &options = navigator().stack().top().options();
        QCOMPARE(options.barrier.kind, RouteBarrier::Kind::colour);
        QVERIFY(!options.dismissable);
        // The deletion page is itself the route's widget, so it is cast directly; top() would
        // search only below it. Id 7 comes from open().
        QCOMPARE(qobject_cast<hv::DeleteCautionPage *>(_window->top())->caution()->cautionId, std::optional<qint64>(7));
        _window->click(_window->top()->findChild<QWidget *>(u"cancelButton"_s));
        QVERIFY(QTest::qWaitFor([&] { return _window->routesShowing<hv::DeleteCautionPage>() == 0; }));
        QCoreApplication::processEvents();
        // Cancelling the deletion must not create the notifier either.
        QVERIFY(!_container->exists(hv::cautionDiffNotifierProvider));
    }

    // The point detail shows for the signed-in user from the map, and its close lowers its flag.
    void thePointDetailIsTheMapsKind()
    {
        openShown(Detail::rendezvousPoint);
        const auto *detail = top<hv::DetailRendezvousPointPage>();
        QCOMPARE(detail->type(), hv::DetailRendezvousPointPageType::mainPage);
        QCOMPARE(detail->findChild<QLabel *>(u"rendezvousPointName"_s)->text(), u"河川敷"_s);
        // The id given in open() has to arrive in the page unchanged.
        QCOMPARE(detail->point()->rendezvousPointId, std::optional<qint64>(3));
    }
};

QTEST_MAIN(TestMapMarkerDetail)
#include "tst_map_marker_detail.moc"
