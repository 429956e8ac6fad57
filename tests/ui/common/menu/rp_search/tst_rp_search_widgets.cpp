/*
 * Tests the search form and the result column as real widgets over one test store. init() signs a
 * user in, opens the search menu and waits for the point index; each test then builds its widgets
 * on the same container, and cleanup() takes everything down in reverse. The widgets share their
 * state through the container's providers, so an input in one is checked in another or in a
 * provider. Index and list results arrive through the event loop and are awaited, while a form's
 * reaction to an input is compared at once.
 */
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "model/entity/operational_schemas.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_read_providers.h"
#include "rp_search_fixture.h"
#include "state/change_announcements.h"
#include "state/provider.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/rp_search/rp_search_condition.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/rp_search/rp_search_result.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;
using hv::test::RpFixture;

namespace {

constexpr std::chrono::seconds kLimit{20};

struct Tap {
    double latitude;
    double longitude;
    qint64 id;
};

} // namespace

class TestRpSearchWidgets : public QObject
{
    Q_OBJECT

    std::optional<hv::test::RpStore> _store;
    hv::ProviderContainer *_container = nullptr;
    hv::ProviderSubscription _menu;
    std::unique_ptr<QWidget> _window;

    // The window owns content and deletes it in cleanup(), after the test's locals are gone.
    // setParent() hides a widget, so show() has to follow it. The size is the hint raised to at
    // least 552 by 900: a hint of 400 by 1000 becomes 552 by 1000.
    QWidget *shown(QWidget *content)
    {
        content->setParent(_window.get());
        content->resize(content->sizeHint().expandedTo(QSize(552, 900)));
        content->show();
        return content;
    }

private slots:
    void init()
    {
        _store.emplace();
        _container = &_store->container();
        auto user = std::make_shared<hv::User>();
        user->userId = u"u1"_s;
        user->role = code(hv::UserRole::general).toString();
        hv::AccountAttribute attribute;
        attribute.rendezvousPointDisplayGroup = RpFixture::group(1, u"第1グループ"_s, {});
        auto base = std::make_shared<hv::Location>();
        base->latitude = 35.0;
        base->longitude = 139.0;
        base->flightSpeed = 100;
        attribute.location = base;
        user->accountAttribute = attribute;
        _container->set(hv::loginUserProvider, user);
        _menu = _container->listen(hv::menuStateProvider, [](auto, auto) {});
        _container->notifier(hv::menuStateProvider).tapSearch();
        hv::test::awaitProvider(*_container, hv::rendezvousPointProvider, kLimit);
        hv::test::awaitProvider(*_container, hv::locationGroupRPDisplayProvider, kLimit);
        // has_value() is asked first because the index may not be built yet and must not be
        // dereferenced then. The 11 are the fixture's points, the base for the 211 expected after
        // 200 more are added.
        QTRY_VERIFY(_container->read(hv::_rpSearchIndexProvider).value().has_value() &&
                    (*_container->read(hv::_rpSearchIndexProvider).value())->points.size() == 11);
        _window = std::make_unique<QWidget>();
        _window->resize(1920, 1080);
        _window->show();
    }

    void cleanup()
    {
        // The widgets were built on the container and go first; the menu subscription is closed
        // while the container still exists; the store that provides the container goes last.
        _window.reset();
        _menu.close();
        _container = nullptr;
        _store.reset();
    }

    // Shown, the form takes the user's default group; two forms show the one state, a typed text included.
    void formsShowTheOneState()
    {
        QWidget *first = shown(hv::rpSearchCondition(*_container, {}));
        QWidget *second = shown(hv::rpSearchCondition(*_container, {}));
        auto *group = first->findChild<QComboBox *>(u"locationGroupDropdown"_s);
        QTRY_COMPARE(group->currentText(), u"第1グループ"_s);
        QTRY_COMPARE(first->findChild<QComboBox *>(u"locationDropdown"_s)->count(), 3);
        QCOMPARE(first->findChild<QComboBox *>(u"locationDropdown"_s)->currentIndex(), -1);
        // Disabled while no base is chosen; further down the first of the two is found enabled
        // after B基地 is picked.
        QVERIFY(!first->findChild<QComboBox *>(u"fireheadeDropdown"_s)->isEnabled());
        QVERIFY(!first->findChild<QComboBox *>(u"citiesDropdown"_s)->isEnabled());
        QVERIFY(!first->findChild<QAbstractButton *>(u"rpSearchButton"_s)->icon().isNull());

        // A user's choice: "全拠点グループ" offers the three grouped bases.
        group->activated(0);
        // activated is a signal: emitting it reaches the form's handler as a user's pick would,
        // but does not itself move the combo box's index. The text seen in the second form
        // therefore comes from the shared state.
        auto *location = second->findChild<QComboBox *>(u"locationDropdown"_s);
        QCOMPARE(second->findChild<QComboBox *>(u"locationGroupDropdown"_s)->currentText(), u"全拠点グループ"_s);
        QCOMPARE(location->count(), 4);
        location->activated(2);
        QCOMPARE(first->findChild<QComboBox *>(u"locationDropdown"_s)->currentText(), u"B基地"_s);
        QVERIFY(first->findChild<QComboBox *>(u"fireheadeDropdown"_s)->isEnabled());

        // Typed with a leading space to show that the text is kept raw: the state and the other
        // form both hold " 12", untrimmed.
        QTest::keyClicks(first->findChild<QLineEdit *>(u"gpsNumberField"_s), u" 12"_s);
        QCOMPARE(second->findChild<QLineEdit *>(u"gpsNumberField"_s)->text(), u" 12"_s);
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).rpGpsNumberControllerState, u" 12"_s);

        bool hostReset = false;
        QWidget *third = shown(hv::rpSearchCondition(*_container, [&hostReset] { hostReset = true; }));
        auto *reset = third->findChild<QWidget *>(u"rpResetButton"_s);
        // The reset pressed in the third form also clears the number and the base in the second,
        // and calls the host's callback. The group goes from the all-bases choice back to the
        // user's "1" rather than to nothing.
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(hostReset);
        QCOMPARE(second->findChild<QLineEdit *>(u"gpsNumberField"_s)->text(), QString());
        QCOMPARE(location->currentIndex(), -1);
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, u"1"_s);
    }

    // The column counts the sorted rows, ignores a tap on a point without a position, runs the callback for
    // one with a position and closes; back closes without the callback; the form keeps its values.
    void resultsColumn()
    {
        QList<Tap> taps;
        auto *column = static_cast<hv::RpSearchResult *>(
            shown(hv::rpSearchResult(*_container, [&taps](double latitude, double longitude, qint64 id) {
                taps.append({latitude, longitude, id});
            })));
        auto *heading = column->findChild<QLabel *>(u"rpSearchResultHeading"_s);
        QCOMPARE(heading->text(), u"検索結果：0件"_s);

        _container->notifier(hv::rpSearchConditionProvider).selectLocationGroup(u"1"_s);
        _container->notifier(hv::rpSearchConditionProvider).search();
        // The menu switches within search() itself, before the rows are there, so it is compared
        // without a wait and the heading with one.
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendeWithRpSearchResult);
        QTRY_COMPARE(heading->text(), u"検索結果：5件"_s);
        QList<qint64> ids;
        for (const auto &point : column->model().records()) {
            ids.append(*point->rendezvousPointId);
        }
        // Equal codes: "1" before "10" before "11", then "ab".
        QCOMPARE(ids, (QList<qint64>{1, 2, 10, 6, 5}));
        QTest::qWait(50); // painted once: the figures of the rows in sight are kept

        column->tapRow(2); // point 10 has no longitude
        QVERIFY(taps.isEmpty());
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendeWithRpSearchResult);

        column->tapRow(0);
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().id, 1);
        QCOMPARE(taps.first().latitude, 35.01);
        QCOMPARE(taps.first().longitude, 139.01);
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendedWithSearch);
        QCOMPARE(_container->read(hv::rpSearchConditionProvider).selectedLocationGroupCode, u"1"_s);

        _container->notifier(hv::menuStateProvider).showResults();
        QTest::mouseClick(column->findChild<QLabel *>(u"rpSearchBack"_s), Qt::LeftButton);
        QCOMPARE(taps.size(), 1);
        QCOMPARE(_container->read(hv::menuStateProvider), hv::StackMenuState::menuNotExtendedWithSearch);
    }

    // A database update while a long result is open: the same search is answered once more by the new index,
    // with no reading of the store in between; the rows match by id, so the column neither resets nor scrolls.
    void databaseUpdateKeepsTheColumn()
    {
        // Writes the points, waits for the write to end and only then announces the change, so the
        // rebuilt index reads the new rows. The inner lambda keeps its own copy of the list for
        // the write task.
        const auto put = [this](QList<std::shared_ptr<hv::RendezvousPoint>> points) {
            hv::test::awaitTask(_store->db().write([points](hv::WriteTxn &txn) {
                txn.collection(hv::rendezvousPointSchema()).putAll(points);
            }),
                                kLimit);
            hv::announceChange(*_container, hv::rendezvousPointsChangedProvider);
        };
        // Relies on points() returning fresh objects at each call: the point is changed in place,
        // and 200 rows sharing one object would all end with the last id.
        const auto pointOfBaseA = [](qint64 id, const QString &name) {
            auto point = RpFixture::points().first();
            point->rendezvousPointId = id;
            point->gpsNumber = QString::number(id);
            point->rendezvousPointName = name;
            return point;
        };
        QList<std::shared_ptr<hv::RendezvousPoint>> more;
        for (qint64 id = 100; id < 300; ++id) {
            more.append(pointOfBaseA(id, u"追加RP"_s));
        }
        put(more);
        // 11 fixture points and 200 new ones. Loading must be over as well, since an index under
        // rebuild may still hold the old value.
        QTRY_VERIFY(!_container->read(hv::_rpSearchIndexProvider).isLoading() &&
                    (*_container->read(hv::_rpSearchIndexProvider).value())->points.size() == 211);

        auto *column = static_cast<hv::RpSearchResult *>(shown(hv::rpSearchResult(*_container, {})));
        _container->notifier(hv::rpSearchConditionProvider).selectLocationGroup(u"1"_s);
        _container->notifier(hv::rpSearchConditionProvider).search();
        auto *heading = column->findChild<QLabel *>(u"rpSearchResultHeading"_s);
        QTRY_COMPARE(heading->text(), u"検索結果：205件"_s);
        QScrollBar *scroll = column->findChild<QListView *>(u"rpResultList"_s)->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0); // once the view has laid out its rows
        scroll->setValue(scroll->maximum() / 2);
        const int scrolled = scroll->value();
        QSignalSpy resets(&column->model(), &QAbstractItemModel::modelReset);
        int lists = 0;
        // Listening starts after the 205 rows are in, so only lists caused by the update are
        // counted. The callback writes to lists by reference, so lists is declared before it.
        const hv::ProviderSubscription counting =
            _container->listen(hv::sortedRpListProvider, [&lists](const auto &, const auto &) { ++lists; });

        // Id 150 is among the added 100 to 299, so the write replaces a row instead of adding one
        // and the count stays 205.
        put({pointOfBaseA(150, u"改名RP"_s)});
        const auto renamed = [column] {
            for (const auto &point : column->model().records()) {
                if (point->rendezvousPointId == 150) {
                    return point->rendezvousPointName == u"改名RP"_s;
                }
            }
            return false;
        };
        // Waits for the index and the list to settle besides the new name; a second, late list
        // would otherwise escape the count below.
        QTRY_VERIFY(renamed() && !_container->read(hv::_rpSearchIndexProvider).isLoading() &&
                    !_container->read(hv::rpListProvider).isLoading());
        QCOMPARE(lists, 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(column->model().rowCount(), 205);
        QCOMPARE(scroll->value(), scrolled);
    }
};

QTEST_MAIN(TestRpSearchWidgets)
#include "tst_rp_search_widgets.moc"
