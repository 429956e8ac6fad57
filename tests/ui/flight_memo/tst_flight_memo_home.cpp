// The flight memo panel as a user sees it: who may edit, the items of today's memo and their legs, the
// deletion of an entry, a tab switch, the history's pager, rows and bulk deletion, and a memo's view.
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "flight_memo_fakes.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/flight_memo_repository_fake.h"
#include "support/navigator_window.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/destination_item.h"
#include "ui/flight_memo/flight_memo_dialogs.h"
#include "ui/flight_memo/flight_memo_home.h"
#include "ui/flight_memo/flight_memo_list_notifier.h"
#include "ui/flight_memo/flight_memo_list_page.h"
#include "ui/flight_memo/flight_memo_view_page.h"

using namespace Qt::StringLiterals;
using hv::FlightMemo;
using hv::test::memoOn;

class TestFlightMemoHome final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::ProviderContainer> _container;
    std::optional<hv::test::NavigatorWindow> _window;
    std::shared_ptr<hv::test::StoredFlightMemos> _stored;
    std::shared_ptr<hv::test::FakeFlightMemoRepository> _server;
    std::shared_ptr<hv::Location> _base;
    hv::FlightMemoHome *_home = nullptr;

    void open(QList<FlightMemo> stored, const QString &role = u"heli_cs"_s, bool online = true)
    {
        _stored = std::make_shared<hv::test::StoredFlightMemos>(std::move(stored));
        _server = std::make_shared<hv::test::FakeFlightMemoRepository>();
        _container.emplace(*_clock, hv::test::memoFakes(_stored, _server));
        _container->set(hv::connectivityResultProvider,
                        online ? hv::ConnectivityResult::wifi : hv::ConnectivityResult::none);
        _container->set(hv::loginUserProvider, hv::test::userAt(role, _base));
        _window.emplace(QSize(1200, 900));
        _home = new hv::FlightMemoHome(*_container, &_window->navigator());
        _home->setGeometry(0, 0, _home->minimumWidth(), 880);
        QObject::connect(_home, &hv::FlightMemoHome::widthChanged, _home,
                         [home = _home] { home->resize(home->minimumWidth(), 880); });
        _home->show();
        QTRY_VERIFY(_container->read(hv::flightMemosNotifierProvider).hasValue());
        settle();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T *shown(const QString &name)
    {
        for (T *widget : _window->navigator().findChildren<T *>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    template <class T>
    QList<T *> allShown()
    {
        QList<T *> visible;
        for (T *widget : _window->navigator().findChildren<T *>()) {
            if (widget->isVisible()) {
                visible.append(widget);
            }
        }
        return visible;
    }
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Starts editing and types `text` into the remark box, which keeps the focus; nullptr without a box.
    QPlainTextEdit *typeRemark(const QString &text)
    {
        click(shown(u"startEditing"_s));
        auto *remark = shown<QPlainTextEdit>(u"RemarkTextField"_s);
        if (!_window->isActive() || !remark) {
            return nullptr;
        }
        remark->setFocus();
        QTest::keyClicks(remark, text);
        return remark;
    }

    QList<FlightMemo> pastMemos(int count)
    {
        QList<FlightMemo> memos;
        for (int i = 0; i < count; ++i) {
            memos.append(memoOn(*_clock, 1000 - i, *_base, -1 - i));
        }
        return memos;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _app.emplace();
        _clock.emplace();
        _base = hv::test::baseOne();
    }

    void cleanup()
    {
        _window.reset();
        _container.reset();
        _stored.reset();
        _server.reset();
        _clock.reset();
        _app.reset();
    }

    // Only a cs user online gets "編集"; nobody else sees a tick box or a delete button in the history.
    void whoMayEdit_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("editable");
        QTest::newRow("cs online") << u"heli_cs"_s << true << true;
        QTest::newRow("cs offline") << u"heli_cs"_s << false << false;
        QTest::newRow("general") << u"heli_general"_s << true << false;
    }
    void whoMayEdit()
    {
        QFETCH(QString, role);
        QFETCH(bool, online);
        QFETCH(bool, editable);
        open(pastMemos(2), role, online);
        QCOMPARE(shown(u"startEditing"_s) != nullptr, editable);
        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::history);
        settle();
        QCOMPARE(shown(u"deleteSelectedFlightMemos"_s) != nullptr, editable);
        QCOMPARE(shown(u"flightMemo1000"_s) != nullptr, editable);
        QVERIFY(shown(u"flightMemoDate1000"_s));
    }

    // In edit mode the legs chain from the departure; deleting entry 1 makes entry 2 lead from entry 0; a
    // tab switch drops the edit and ends edit mode.
    void todaysMemoItems()
    {
        FlightMemo today = memoOn(*_clock, 7, *_base, 0);
        today.destinations = QList<hv::Destination>{{u"基地病院1"_s, 0, 0}, {u"A"_s, 0.1, 0}, {u"B"_s, 0.2, 0}};
        open({today});
        QCOMPARE(shown<QLabel>(u"legText"_s) != nullptr, true);
        click(shown(u"startEditing"_s));
        QVERIFY(_container->read(hv::flightMemoEditingStateProvider));
        QVERIFY(shown(u"saveFlightMemo"_s));
        QVERIFY(shown<QPushButton>(u"restoreDeparture"_s)->isEnabled());
        QVERIFY(shown(u"addBase"_s));

        QPushButton *remove = nullptr;
        for (auto *button : shown(u"DestinationItem1"_s)->findChildren<QPushButton *>()) {
            if (button->text() == u"削除"_s) {
                remove = button;
            }
        }
        click(remove);
        QTRY_VERIFY(shown<hv::DeleteDestinationDialog>(u"DeleteDestination"_s));
        click(shown<hv::DeleteDestinationDialog>(u"DeleteDestination"_s)->findChild<hv::DeleteButton *>());
        QTRY_COMPARE(_container->read(hv::currentFlightMemoNotifierProvider)->destinations.size(), 2);
        settle();
        const hv::Destination first{u"基地病院1"_s, 0, 0};
        const hv::Destination second{u"B"_s, 0.2, 0};
        QCOMPARE(shown(u"DestinationItem1"_s)->findChild<QLabel *>(u"legText"_s)->text(),
                 hv::legText(first, second, _base->flightSpeed));

        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::history);
        settle();
        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::today);
        settle();
        QVERIFY(!_container->read(hv::flightMemoEditingStateProvider));
        QCOMPARE(_container->read(hv::currentFlightMemoNotifierProvider)->destinations.size(), 3);
    }

    // A remark typed and then "保存" pressed: the focus leaving the field writes the remark as the button is
    // pressed, the button stays for its release, and the server gets the remark as the field shows it.
    void remarkTypedThenSaved()
    {
        open({});
        QPlainTextEdit *remark = typeRemark(u"fog 20km"_s);
        QVERIFY(remark);
        // Pressed and released through the window as a user's click, with the event loop between the two.
        const QPointer<QWidget> save = shown(u"saveFlightMemo"_s);
        QVERIFY(save);
        const QPoint at = save->mapTo(save->window(), save->rect().center());
        QTest::mousePress(_window->handle(), Qt::LeftButton, {}, at);
        QVERIFY(!remark->hasFocus());
        settle();
        QVERIFY(save && save->isVisible());
        QTest::mouseRelease(_window->handle(), Qt::LeftButton, {}, at);
        settle();
        QTRY_COMPARE(_server->posted.size(), 1);
        QCOMPARE(_server->posted.at(0).remarks, u"fog 20km"_s);
    }

    // On the home page, Esc in the remark box, twice, takes away neither the page nor the unsaved remark.
    void escapeKeepsTheUnsavedRemark()
    {
        open({});
        auto *page = new QWidget;
        _window->navigator().open(page, hv::RouteOptions::page());
        _home->setParent(page);
        _home->show();
        QPlainTextEdit *remark = typeRemark(u"fog 20km"_s);
        QVERIFY(remark);
        _window->press(Qt::Key_Escape);
        _window->press(Qt::Key_Escape);
        settle();
        QCOMPARE(_window->navigator().stack().routes().size(), 1);
        QVERIFY(remark->isVisible());
        QCOMPARE(remark->toPlainText(), u"fog 20km"_s);
        QVERIFY(shown(u"saveFlightMemo"_s));
    }

    // In edit mode the empty slot shows no "-" while another entry is picked; the header's base name ends with
    // an ellipsis where "キャンセル" and "保存" take its room.
    void editModeLayout()
    {
        _base->locationName = u"とても長い名前の基地がここにあります拠点です"_s;
        open({memoOn(*_clock, 7, *_base, 0, 3)});
        click(shown(u"startEditing"_s));
        QVERIFY(!shown(u"emptyName"_s));
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(1);
        settle();
        QVERIFY(shown(u"pickingBox"_s));
        QVERIFY(!shown(u"emptyName"_s));

        auto *name = shown<QPushButton>(u"locationName"_s);
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QWidget *header = shown(u"FlightMemoEditHeader"_s);
        QWidget *save = shown(u"saveFlightMemo"_s);
        QVERIFY(save->mapTo(header, QPoint(save->width(), 0)).x() <= header->width());
        QVERIFY(name->mapTo(header, QPoint(name->width(), 0)).x() <=
                shown(u"cancelEditing"_s)->mapTo(header, QPoint()).x());
    }

    // A deletion confirmed after the memo was rebuilt under its dialog goes through while the entry is still
    // there, and changes nothing once the entry at that place is another.
    void entryDeletionAcrossARebuild_data()
    {
        QTest::addColumn<bool>("entryReplaced");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("another entry changed") << false << QStringList{u"基地病院1"_s, u"C"_s};
        QTest::newRow("the entry itself replaced") << true << QStringList{u"基地病院1"_s, u"X"_s, u"B"_s};
    }
    void entryDeletionAcrossARebuild()
    {
        QFETCH(bool, entryReplaced);
        QFETCH(QStringList, after);
        FlightMemo today = memoOn(*_clock, 7, *_base, 0);
        today.destinations = QList<hv::Destination>{{u"基地病院1"_s, 0, 0}, {u"A"_s, 0.1, 0}, {u"B"_s, 0.2, 0}};
        open({today});
        click(shown(u"startEditing"_s));
        click(shown(u"DestinationItem1"_s)->findChild<QPushButton *>(u"removeDestination"_s));
        QTRY_VERIFY(shown<hv::DeleteDestinationDialog>(u"DeleteDestination"_s));
        auto &memo = _container->notifier(hv::currentFlightMemoNotifierProvider);
        memo.updateDestinationCommon(entryReplaced ? 1 : 2, entryReplaced ? u"X"_s : u"C"_s, 0.3, 0);
        settle();
        click(shown<hv::DeleteDestinationDialog>(u"DeleteDestination"_s)->findChild<hv::DeleteButton *>());
        QTRY_VERIFY(!shown(u"DeleteDestination"_s));
        QStringList names;
        for (const hv::Destination &entry : memo.state()->destinations) {
            names << entry.rendezvousPointName;
        }
        QCOMPARE(names, after);
    }

    // At 25 entries the slot shows "-" with no buttons; a pick in progress shows the grey box, and the empty
    // slot shows no "-" while another entry is picked.
    void fullMemoAndPick()
    {
        open({memoOn(*_clock, 7, *_base, 0, 25)});
        click(shown(u"startEditing"_s));
        QVERIFY(!shown(u"addBase"_s));
        QVERIFY(shown(u"emptyName"_s));
        _container->read(hv::flightMemoPanelNotifierProvider)->pickDestination(3);
        settle();
        QVERIFY(shown(u"pickingBox"_s));
        QVERIFY(shown(u"emptyName"_s));
        // The slot opens beside the column and widens the panel.
        QCOMPARE(_home->minimumWidth(), 396 + 396);
        _container->read(hv::flightMemoPanelNotifierProvider)->closeSubPage();
        settle();
        QCOMPARE(_home->minimumWidth(), 396);
    }

    // 250 past memos: page 3 holds 50 and cannot go further; an empty history shows "0 / 0", inactive.
    void pager_data()
    {
        QTest::addColumn<int>("memos");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("250") << 250 << u"3 / 3"_s << 50;
        QTest::newRow("empty") << 0 << u"0 / 0"_s << 0;
    }
    void pager()
    {
        QFETCH(int, memos);
        QFETCH(QString, text);
        QFETCH(int, rows);
        open(pastMemos(memos));
        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::history);
        settle();
        if (memos > 0) {
            click(shown(u"FlightMemoLast"_s));
        }
        settle();
        QCOMPARE(shown<QLabel>(u"FlightMemoPage"_s)->text(), text);
        QCOMPARE(allShown<hv::FlightMemoItem>().size(), rows);
        for (const QString &name : {u"FlightMemoNext"_s, u"FlightMemoLast"_s}) {
            QVERIFY(!shown<hv::PagerButton>(name)->isActive());
        }
        QCOMPARE(shown<hv::PagerButton>(u"FlightMemoBack"_s)->isActive(), memos > 0);
    }

    // Ticked rows go out in one deletion after the dialog; a refused one shows the error text.
    void bulkDeletion_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void bulkDeletion()
    {
        QFETCH(bool, refused);
        open(pastMemos(3));
        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::history);
        settle();
        click(shown<QCheckBox>(u"flightMemo1000"_s));
        click(shown<QCheckBox>(u"flightMemo998"_s));
        if (refused) {
            _server->deleteFailure = hv::test::transportFailure(hv::TransportErrorKind::badResponse);
        } else {
            _stored->setMemos(pastMemos(3).mid(1, 1));
        }
        click(shown(u"deleteSelectedFlightMemos"_s));
        QTRY_VERIFY(shown<hv::DeleteFlightMemosDialog>(u"DeleteFlightMemo"_s));
        QVERIFY(shown<hv::DeleteFlightMemosDialog>(u"DeleteFlightMemo"_s)->findChildren<QLabel *>().size() >= 5);
        click(shown<hv::DeleteFlightMemosDialog>(u"DeleteFlightMemo"_s)->findChild<hv::DeleteButton *>());
        QTRY_COMPARE(_server->deleted, (QList<QList<qint64>>{{1000, 998}}));
        if (refused) {
            QTRY_VERIFY(shown(u"FlightMemoListError"_s));
        } else {
            QTRY_COMPARE(allShown<hv::FlightMemoItem>().size(), 1);
        }
    }

    // A past memo opens in the slot; its "削除" deletes it and closes the view.
    void memoView()
    {
        FlightMemo past = memoOn(*_clock, 900, *_base, -3, 3);
        past.remarks = u"雲多し"_s;
        open({past});
        _container->read(hv::flightMemoPanelNotifierProvider)->changeTab(hv::FlightMemoMenu::history);
        settle();
        click(shown(u"flightMemoDate900"_s));
        QTRY_VERIFY(shown<hv::FlightMemoViewPage>(u"FlightMemoViewPage"_s));
        QVERIFY(shown(u"FlightMemoViewHeader"_s));
        // The header follows the online state.
        _container->set(hv::connectivityResultProvider, hv::ConnectivityResult::none);
        settle();
        QVERIFY(!shown(u"deleteFlightMemo"_s));
        _container->set(hv::connectivityResultProvider, hv::ConnectivityResult::wifi);
        settle();
        QVERIFY(shown(u"DestinationListForView"_s));
        QCOMPARE(allShown<hv::DestinationItem>().size(), 2);
        _stored->setMemos({});
        click(shown(u"deleteFlightMemo"_s));
        QTRY_VERIFY(shown<hv::DeleteFlightMemosDialog>(u"DeleteFlightMemo"_s));
        click(shown<hv::DeleteFlightMemosDialog>(u"DeleteFlightMemo"_s)->findChild<hv::DeleteButton *>());
        QTRY_VERIFY(!shown(u"FlightMemoViewPage"_s));
        QCOMPARE(_server->deleted, (QList<QList<qint64>>{{900}}));
    }
};

QTEST_MAIN(TestFlightMemoHome)
#include "tst_flight_memo_home.moc"
