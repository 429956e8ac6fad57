// The destination search's pages offscreen over a store of rendezvous points and a fake today's memo: the
// picker's tabs and shared form, the results ordered with their figures, and a tapped result in the memo.
#include <memory>
#include <optional>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "flight_memo_fakes.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_read_providers.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "support/panel_dropdown_look.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/dms_field_box.h"
#include "ui/common/menu/rp_search/rp_result_delegate.h"
#include "ui/common/menu/rp_search/rp_search_condition.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/rp_search/rp_search_fixture.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/sliding_segmented_control.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/destination_search_page.h"
#include "ui/flight_memo/flight_memo_edit_coordinate_page.h"
#include "ui/flight_memo/flight_memo_edit_page.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/map/map_notifier.h"

using namespace Qt::StringLiterals;
using hv::FlightMemoPanelNotifier;
using hv::test::RpFixture;

namespace {
// Drives the search's real widgets offscreen, with clicks, keys and emitted signals, over a local
// database filled from RpFixture and a faked memo store and server. init() makes the database, the
// container, the user and the window in turn, each needing what came before. The pages meet only
// in the container: a pick sets the index, the shared condition form feeds the results, and a
// tapped row or a registration writes the memo and ends the pick. Database tasks and provider
// loads are awaited up to kLimit; widget changes that come later through the event loop are polled
// with the QTRY macros.
constexpr std::chrono::seconds kLimit{20};
} // namespace

// Qt Test runs init() and cleanup() around each slot, so each starts from the same two entries,
// 地点0 and 地点1, with nothing picked by an earlier test.
class TestDestinationSearchPage final : public QObject
{
    Q_OBJECT

    std::optional<hv::test::AppFixture> _app;
    // Removes its directory when destroyed, so the database inside has to be closed by then.
    std::unique_ptr<QTemporaryDir> _folder;
    std::shared_ptr<hv::LocalDb> _db;
    std::optional<hv::test::FakeClock> _clock;
    std::unique_ptr<hv::ProviderContainer> _container;
    std::vector<hv::ProviderSubscription> _held;
    // Parent and owner of the pages under test. They are built on the container, so the window
    // must go before it.
    std::unique_ptr<QWidget> _window;

    // Keeps provider state alive while no page is watching it, such as the picked index between
    // two pages.
    template <class P>
    void hold(const P &provider)
    {
        _held.push_back(_container->listen(provider, [](const auto &, const auto &) {}));
    }
    // Parenting hands the page to the window and also hides it, so show() has to come after. The
    // fixed height gives the page room to lay out its fields, whatever its own size hint.
    QWidget *shown(QWidget *content)
    {
        content->setParent(_window.get());
        content->resize(content->minimumWidth(), 1000);
        content->show();
        return content;
    }
    QStringList names()
    {
        QStringList shown;
        const auto memo = _container->read(hv::currentFlightMemoNotifierProvider);
        for (const hv::Destination &entry : memo->destinations) {
            shown << entry.rendezvousPointName;
        }
        return shown;
    }

private slots:
    // Leaves the app in its flight-memo state with points, groups and memos loaded, so the tests
    // need to wait only for what their own pages do.
    void init()
    {
        _app.emplace();
        _clock.emplace();
        _folder = std::make_unique<QTemporaryDir>();
        _db = hv::test::awaitTask(hv::LocalDb::open(_folder->filePath(u"db"_s)), kLimit);
        // The records go in before the container exists, so the first load of the points already
        // finds them.
        hv::test::awaitTask(_db->write(&RpFixture::put), kLimit);
        auto base = hv::test::baseOne();
        auto stored = std::make_shared<hv::test::StoredFlightMemos>(
            QList<hv::FlightMemo>{hv::test::memoOn(*_clock, 1, *base, 0, 2)});
        auto server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        // The database is handed in ready-made and stays the test's to close. The two factories
        // return the same fakes on each build, so written memos outlast a rebuild.
        _container = std::make_unique<hv::ProviderContainer>(
            *_clock,
            std::vector<hv::ProviderOverride>{
                hv::isarProvider.overrideWithValue(_db),
                hv::flightMemosServiceProvider.overrideWith(
                    [stored](hv::Ref) -> std::shared_ptr<hv::FlightMemosService> { return stored; }),
                hv::flightMemoRepositoryProvider.overrideWith(
                    [server](hv::Ref) -> std::shared_ptr<hv::FlightMemoRepository> { return server; })},
            [](int, const std::exception_ptr &) { return std::nullopt; });
        auto user = hv::test::userAt(u"heli_cs"_s, base);
        // Group 1 is the one the tests search by, and it is attached before the user enters the
        // container.
        user->accountAttribute->rendezvousPointDisplayGroup = RpFixture::group(1, u"第1グループ"_s, {});
        _container->set(hv::loginUserProvider, user);
        hold(hv::menuStateProvider);
        hold(hv::currentFlightMemoNotifierProvider);
        hold(hv::flightMemoPanelNotifierProvider);
        hold(hv::editingDestinationIndexProvider);
        hold(hv::visibleWidgetProvider);
        // The condition form is shared with the side panel; in this state its search opens the
        // destination results.
        _container->notifier(hv::menuStateProvider).tapFlightMemo();
        // Points and groups load asynchronously, and the pages built by the tests draw on both.
        hv::test::awaitProvider(*_container, hv::rendezvousPointProvider, kLimit);
        hv::test::awaitProvider(*_container, hv::locationGroupRPDisplayProvider, kLimit);
        QTRY_VERIFY(_container->read(hv::flightMemosNotifierProvider).hasValue());
        _window = std::make_unique<QWidget>();
        _window->resize(1920, 1080);
        // A child widget counts as visible only when its window is shown, and the search for the
        // restore button relies on isVisible().
        _window->show();
    }

    // The pages go first as they use the container, then the listeners, then the container with
    // its hold on the database. Only then is the database closed, and the wait for it keeps the
    // folder from being removed under open files.
    void cleanup()
    {
        _window.reset();
        _held.clear();
        _container.reset();
        hv::test::awaitTask(_db->close(), kLimit);
        _db.reset();
        _folder.reset();
        _clock.reset();
        _app.reset();
    }

    // The picker opens on "RP検索" even when left on "座標検索"; its form shows the side panel's conditions, and
    // its "リセット" leaves the map's searched point alone.
    void pickerTabs()
    {
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(1);
        // A second form on the same container stands for the side panel: text typed into the
        // picker has to turn up here.
        QWidget *sidePanelForm = shown(hv::rpSearchCondition(*_container, {}));
        // Set beforehand, so that a reset reaching beyond the form's own conditions would clear it
        // and fail the check below.
        _container->set(hv::searchedRendezvousPointIdProvider, std::optional<qint64>(4));
        auto *picker = shown(hv::destinationSearchPage(*_container));
        QVERIFY(picker->findChild<hv::RpSearchCondition *>() != nullptr);
        QTest::keyClicks(picker->findChild<QLineEdit *>(u"gpsNumberField"_s), u"12"_s);
        QCOMPARE(sidePanelForm->findChild<QLineEdit *>(u"gpsNumberField"_s)->text(), u"12"_s);
        QTest::mouseClick(picker->findChild<QWidget *>(u"rpResetButton"_s), Qt::LeftButton);
        QCOMPARE(sidePanelForm->findChild<QLineEdit *>(u"gpsNumberField"_s)->text(), QString());
        QCOMPARE(_container->read(hv::searchedRendezvousPointIdProvider), std::optional<qint64>(4));

        auto *tabs = picker->findChild<hv::SlidingSegmentedControl *>(u"DestinationSearchTabs"_s);
        // The signal is emitted directly, so the test does not depend on where the segments are
        // drawn. Index 1 is the coordinate tab.
        emit tabs->segmentTapped(1);
        QTRY_VERIFY(picker->findChild<hv::FlightMemoEditCoordinatePage *>() != nullptr);
        // The form of the tab that was left may outlive the switch for a moment, so its absence is
        // polled.
        QTRY_COMPARE(picker->findChild<hv::RpSearchCondition *>(), nullptr);
        delete picker;
        // The chosen tab lives in this provider, which ends some time after its last page. A
        // picker built too early would find the old choice and open on the coordinates.
        QTRY_VERIFY(!_container->exists(hv::_destinationSearchMenuStateProvider));
        picker = shown(hv::destinationSearchPage(*_container));
        QVERIFY(picker->findChild<hv::RpSearchCondition *>() != nullptr);
        QCOMPARE(picker->findChild<hv::FlightMemoEditCoordinatePage *>(), nullptr);
    }

    // "検索" in the flight-memo state opens the results, ordered by their codes with the figures; a point
    // without a position is inert; a tap writes the point at the picked index and ends the pick.
    void resultsAndPick()
    {
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(2);
        // The user searches from the picker's form, which offers the group's bases.
        QWidget *picker = shown(hv::destinationSearchPage(*_container));
        // The group's bases fill the dropdown asynchronously; waiting for its three items makes
        // sure the form is ready before the search.
        QTRY_COMPARE(picker->findChild<QComboBox *>(u"locationDropdown"_s)->count(), 3);
        // shown() returns a plain QWidget, and the cast gives back the page type with model() and
        // tapRow().
        auto *results =
            static_cast<hv::DestinationSearchResultPage *>(shown(hv::destinationSearchResultPage(*_container)));
        // Before the first search the list is empty: the title with 0.
        QTRY_VERIFY(results->findChild<QWidget *>(u"FlightMemoBackButton"_s) != nullptr);
        QCOMPARE(results->findChild<hv::ElidedLabel *>()->text(), u"検索結果：0件"_s);

        _container->notifier(hv::rpSearchConditionProvider).selectLocationGroup(u"1"_s);
        _container->notifier(hv::rpSearchConditionProvider).search();
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::destinationResults);
        // Searching must not end the pick, since the later tap takes its index from here.
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>(2));
        QTRY_COMPARE(results->model().rowCount(), 5);
        QList<qint64> ids;
        for (const auto &point : results->model().records()) {
            ids.append(*point->rendezvousPointId);
        }
        // By id the order would be 1, 2, 5, 6, 10; the codes put 10 ahead of 6 and 5.
        QCOMPARE(ids, (QList<qint64>{1, 2, 10, 6, 5}));
        QStringList titles;
        // The page may hold several such labels once it has rows, so all their texts are gathered
        // and shown if the title is not among them.
        for (const hv::ElidedLabel *label : results->findChildren<hv::ElidedLabel *>()) {
            titles << label->text();
        }
        QVERIFY2(titles.contains(u"検索結果：5件"_s), qPrintable(titles.join(u',')));
        auto *delegate = results->findChild<hv::RpResultDelegate *>();
        // Row 2 is point 10, the one without a position, so there is nothing to calculate and a
        // dash stands in. Row 0 has a position and its figures end in minutes.
        QCOMPARE(delegate->figuresOf(*results->model().recordAt(2)), u"-"_s);
        QVERIFY(delegate->figuresOf(*results->model().recordAt(0)).endsWith(u"分"_s));

        // A tap on the point without a position must leave the memo and the page as they are, so
        // that another row can still be tapped.
        results->tapRow(2);
        QCOMPARE(names(), (QStringList{u"地点0"_s, u"地点1"_s}));
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::destinationResults);
        // The picked index 2 equals the number of entries, so 北RP is appended.
        results->tapRow(0);
        QCOMPARE(names(), (QStringList{u"地点0"_s, u"地点1"_s, u"北RP"_s}));
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>());
    }

    // While the departure is the base, "戻す" is disabled; a result picked through the base row's
    // "編集" replaces the departure, and "戻す" is offered.
    void aPickedDepartureOffersRestore()
    {
        const hv::Destination base = hv::baseEntry(*hv::test::baseOne());
        // The stored memo departs from 地点0. Writing the base's own name and position over entry 0
        // brings about the state in which there is nothing to restore.
        _container->notifier(hv::currentFlightMemoNotifierProvider)
            .updateDestinationCommon(0, base.rendezvousPointName, base.latitude, base.longitude);
        const std::shared_ptr<FlightMemoPanelNotifier> panel = _container->read(hv::flightMemoPanelNotifierProvider);
        panel->startEditing();
        QWidget *memo = shown(new hv::FlightMemoEditPage(*_container));
        // More than one button can carry this name, so the visible one is looked up afresh at each
        // call, with null when there is none.
        const auto restore = [memo]() -> QPushButton * {
            for (QPushButton *button : memo->findChildren<QPushButton *>(u"restoreDeparture"_s)) {
                if (button->isVisible()) {
                    return button;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(restore());
        QVERIFY(!restore()->isEnabled());

        panel->editDeparture();
        QCOMPARE(_container->read(hv::editingDestinationIndexProvider), std::optional<qsizetype>(0));
        QWidget *picker = shown(hv::destinationSearchPage(*_container));
        QTRY_COMPARE(picker->findChild<QComboBox *>(u"locationDropdown"_s)->count(), 3);
        auto *results =
            static_cast<hv::DestinationSearchResultPage *>(shown(hv::destinationSearchResultPage(*_container)));
        _container->notifier(hv::rpSearchConditionProvider).selectLocationGroup(u"1"_s);
        _container->notifier(hv::rpSearchConditionProvider).search();
        QTRY_COMPARE(results->model().rowCount(), 5);
        // Index 0 is an existing entry: 北RP takes the departure's place and the count stays at
        // two.
        results->tapRow(0);
        QCOMPARE(names(), (QStringList{u"北RP"_s, u"地点1"_s}));
        // The page follows the memo after a delay and may replace its buttons, so each poll looks
        // the button up again and tests for null before asking whether it is enabled.
        QTRY_VERIFY(restore() && restore()->isEnabled());
    }

    // The coordinate tab for an existing entry shows its point and name in dropdowns drawn as the "RP検索" tab's;
    // "リセット" refills them; a new entry starts from the base's degrees with no name; "登録" without a name writes
    // "(座標指定)" and ends the pick.
    void coordinatePage()
    {
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(1);
        auto *picker = shown(hv::destinationSearchPage(*_container));
        emit picker->findChild<hv::SlidingSegmentedControl *>(u"DestinationSearchTabs"_s)->segmentTapped(1);
        QTRY_VERIFY(picker->findChild<hv::FlightMemoEditCoordinatePage *>() != nullptr);
        auto *name = picker->findChild<QLineEdit *>(u"pointNameField"_s);
        QTRY_COMPARE(name->text(), u"地点1"_s);
        auto *minute = picker->findChild<hv::DmsFieldBox *>(u"latitudeMinuteField"_s);
        // A stored point fills the minute even when it is zero, as 00; for a new entry the same
        // field stays empty.
        QCOMPARE(minute->dropdown()->currentText(), u"00"_s);
        QCOMPARE(picker->findChild<hv::DmsFieldBox *>(u"latitudeDegreeField"_s)->dropdown()->currentText(), u"35"_s);
        // The helper returns an empty string for a matching look; otherwise the message names the
        // box along with the difference.
        for (hv::DmsFieldBox *box : picker->findChildren<hv::DmsFieldBox *>()) {
            const QString fault = hv::test::panelDropdownLookFault(box->dropdown());
            QVERIFY2(fault.isEmpty(), qPrintable(box->objectName() + u": "_s + fault));
        }

        name->setText(u"変更"_s);
        // setText() does not emit this signal, so it is sent by hand. The second one stands for a
        // repeated end of editing, which must leave the page marked as edited.
        emit name->editingFinished();
        emit name->editingFinished();
        QVERIFY(_container->read(hv::flightMemoEditCoordinateProvider).isEditedD);
        QTest::mouseClick(picker->findChild<QWidget *>(u"coordinateResetButton"_s), Qt::LeftButton);
        QTRY_COMPARE(name->text(), u"地点1"_s);

        delete picker;
        // Each pick starts afresh.
        QTRY_VERIFY(!_container->exists(hv::flightMemoEditCoordinateProvider));
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(2);
        picker = shown(hv::destinationSearchPage(*_container));
        emit picker->findChild<hv::SlidingSegmentedControl *>(u"DestinationSearchTabs"_s)->segmentTapped(1);
        QTRY_VERIFY(picker->findChild<hv::FlightMemoEditCoordinatePage *>() != nullptr);
        // Once the degree shows, the filling has run, so the empty minute and name checked next
        // are its result and not merely fields still waiting.
        QTRY_COMPARE(picker->findChild<hv::DmsFieldBox *>(u"longitudeDegreeField"_s)->dropdown()->currentText(),
                     u"139"_s);
        minute = picker->findChild<hv::DmsFieldBox *>(u"latitudeMinuteField"_s);
        QCOMPARE(minute->dropdown()->currentText(), QString());
        QCOMPARE(picker->findChild<QLineEdit *>(u"pointNameField"_s)->text(), QString());
        // The filling put 37 into the latitude degree, so 30 minutes make the 37.5 expected in the
        // memo.
        emit minute->chosen(u"30"_s);
        QTest::mouseClick(picker->findChild<QWidget *>(u"coordinateRegisterButton"_s), Qt::LeftButton);
        QCOMPARE(names(), (QStringList{u"地点0"_s, u"地点1"_s, u"(座標指定)"_s}));
        QCOMPARE(_container->read(hv::currentFlightMemoNotifierProvider)->destinations.at(2).latitude, 37.5);
        QCOMPARE(_container->read(hv::visibleWidgetProvider).kind, hv::FlightMemoSubPage::Kind::none);
    }
};

QTEST_MAIN(TestDestinationSearchPage)
#include "tst_destination_search_page.moc"
