/*
 * Tests the update dialog as the menu's sync function opens it over a page, with a fake notifier
 * that records calls while the test raises state flags one by one. Besides the progress, the
 * errors and the closing result, it follows the provider flag that says the dialog is on display:
 * the flag must rise before the update starts and fall again however the dialog ends. Opening has
 * two stages, the route being pushed and the first frame that starts the update, and the helpers
 * let a test stop after either. Some tests also save pictures of the dialog.
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/local_db/local_db_updater.h"
#include "state/local_db_update_flags.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/local_db/loading_title.h"
#include "ui/common/local_db/update_local_db_page.h"
#include "ui/common/menu/sync_database_with_dialog.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::DialogActionType;
using hv::ProviderContainer;
using hv::RouteHandle;
using hv::RouteOptions;
using hv::SetupLocalDbState;
using hv::test::NavigatorWindow;

namespace {

constexpr auto kLimit = 5s;

// What the dialog asked of the notifiers it was given.
struct Calls {
    int built = 0;
    // Counts starts of the update; open() waits for this to reach 1 before a test goes on.
    int updates = 0;
    // The notifier that ran the update, numbered in the order they were built.
    int updatedBy = 0;
    // Taken at the moment the update starts, since a look at the flag afterwards could not tell
    // which came first.
    bool displayingAtUpdate = false;
    int cancels = 0;
};

// Stands in for the update: the test raises the flags, and the update and the cancel are only recorded.
class FakeUpdateLocalDbNotifier final : public hv::UpdateLocalDbNotifier
{
public:
    FakeUpdateLocalDbNotifier(hv::Ref ref, Calls &calls)
        : UpdateLocalDbNotifier(std::move(ref)), _calls(calls), _number(++calls.built)
    {}

    QCoro::Task<> updateLocalDb() override
    {
        ++_calls.updates;
        _calls.updatedBy = _number;
        _calls.displayingAtUpdate = ref().read(hv::isDisplayingUpdateLocalDbPageProvider);
        // Finishes without raising a flag, so the progress seen by the page comes from the test
        // alone.
        co_return;
    }
    void cancel() override { ++_calls.cancels; }

    using UpdateLocalDbNotifier::raise;

    void raiseEveryPart()
    {
        // Flags go up one at a time with didSetupAllData last, so the page passes through the
        // partly loaded states before it is done.
        for (bool SetupLocalDbState::*flag :
             {&SetupLocalDbState::didSetupSettings, &SetupLocalDbState::didSetupAddress,
              &SetupLocalDbState::didSetupRendezvousPoint, &SetupLocalDbState::didSetupCautions,
              &SetupLocalDbState::didSetupFlightMemo, &SetupLocalDbState::didSetupAllData}) {
            raise(flag);
        }
    }

private:
    Calls &_calls;
    int _number;
};

const QStringList kRowKeys{u"accountRow"_s, u"addressRow"_s, u"rpRow"_s, u"cautionRow"_s, u"flightMemoRow"_s};

// The ways the dialog can end.
enum class Ending { closeWhenDone, cancelWhileLoading, closeTheError, signOutWhileLoading, signOutWhenDone };

} // namespace

// Needed for the table columns, and placed at global scope as the macro requires.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(std::optional<DialogActionType>)

class TestUpdateLocalDbPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::FakeClock> _clock;
    Calls _calls;
    std::unique_ptr<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
    // The page under the dialog, handed to the sync function. A sign-out replaces it along with
    // the dialog.
    QPointer<QWidget> _map;
    // The sync function hands the test no task, so the dialog's route is taken from the top of the
    // stack and its result is asked for through this handle.
    RouteHandle _route;
    QPointer<hv::UpdateLocalDbPage> _page;
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _signOut;

    hv::Navigator &navigator() { return _window->navigator(); }
    FakeUpdateLocalDbNotifier &notifier()
    {
        // Valid because init() overrides the provider with a factory for the fake. After sync()
        // this gives the new notifier, not the one from before.
        return static_cast<FakeUpdateLocalDbNotifier &>(_container->notifier(hv::updateLocalDbProvider));
    }
    bool displaying() { return _container->read(hv::isDisplayingUpdateLocalDbPageProvider); }

    // Opened as the menu opens it, from the page beneath.
    void sync()
    {
        hv::syncDatabaseWithDialog(*_container, _map);
        _route = navigator().stack().top();
        // Gives null when the top route shows some other widget, which the tests catch by checking
        // _page.
        _page = qobject_cast<hv::UpdateLocalDbPage *>(navigator().widgetOf(_route));
    }

    // Opened, and past its first frame.
    void open()
    {
        sync();
        QVERIFY(_page);
        // The update starts only after the first frame, so waiting for it means that the display
        // flag has risen too.
        QTRY_COMPARE(_calls.updates, 1);
    }

    std::optional<DialogActionType> result()
    {
        return hv::test::awaitTask(hv::Navigator::resultOf<DialogActionType>(_route), kLimit);
    }

    // As a sign-out does: a new home in place of every route.
    void signOut() { _signOut = navigator().replaceAll<DialogActionType>(new QWidget, RouteOptions::page()); }

    QWidget *top() { return _window->top(); }
    int errorDialogs() { return _window->routesShowing<hv::ErrorDialog>(); }

    QWidget *child(const QString &name) const { return _page->findChild<QWidget *>(name); }
    QString title() const { return _page->findChild<hv::LoadingTitle *>()->text(); }
    QString buttonText() const { return _page->findChild<QAbstractButton *>(u"actionButton"_s)->text(); }
    bool shows(const QString &name) const { return child(name)->isVisibleTo(_page); }
    // Collects in the order of kRowKeys, not in the order the flags rose, so tests can compare
    // whole lists. Raising address and flight memo gives addressRow, then flightMemoRow.
    QStringList ticked() const
    {
        QStringList keys;
        for (const QString &key : kRowKeys) {
            if (shows(key)) {
                keys << key;
            }
        }
        return keys;
    }

    static bool keep(const QImage &picture, const QString &name)
    {
        // Returns false when the file cannot be written, which fails the calling test.
        // HV_SCREENSHOTS has to be defined by the build as a string literal, without a trailing
        // slash.
        return picture.save(QStringLiteral(HV_SCREENSHOTS) + u'/' + name + u".png"_s);
    }

private slots:
    void initTestCase()
    {
        // The program's fonts and style, so that the kept pictures look as the program does.
        hv::installAppLookAndFeel(*qApp);
    }

    void init()
    {
        // Cleared before the new container exists, so notifier numbers start from 1 in each test.
        _calls = {};
        _clock.emplace();
        _container = std::make_unique<ProviderContainer>(
            *_clock, std::vector{hv::updateLocalDbProvider.overrideWith([this](hv::Ref ref) {
                return std::unique_ptr<hv::UpdateLocalDbNotifier>(
                    std::make_unique<FakeUpdateLocalDbNotifier>(std::move(ref), _calls));
            })});
        _window.emplace();
        QVERIFY(_window->isActive());
        _map = new QWidget;
        // Opened first so that the dialog has a page beneath it, as it has in the menu.
        navigator().open(_map, RouteOptions::page());
    }

    void cleanup()
    {
        _signOut.reset();
        _route = {};
        // Destroying the window ends a dialog that is still open, and that dialog works with the
        // container's notifier and flag, so the container has to outlive it.
        _window.reset();
        _container.reset();
        _clock.reset();
    }

    void syncUpdatesFromAFreshNotifierInADialogNobodyMayDismiss()
    {
        // The notifier of an earlier update, left failed.
        notifier().raise(&SetupLocalDbState::hasError);
        // Asking for the notifier in order to raise the error built it; the sync below must leave
        // it behind and build number 2.
        QCOMPARE(_calls.built, 1);
        sync();
        QCOMPARE(_calls.built, 2);
        QVERIFY(_page);
        QCOMPARE(_route.options().kind, hv::RouteKind::dialog);
        QVERIFY(!_route.options().dismissable);
        // The fresh notifier's state, not the failed one.
        QCOMPARE(title(), u"データを読み込んでいます"_s);
        QTRY_COMPARE(_calls.updates, 1);
        // The update ran on the second notifier, the one whose state the dialog shows, and not on
        // the failed one.
        QCOMPARE(_calls.updatedBy, 2);

        _window->press(Qt::Key_Escape);
        _window->click(QPoint(5, 5));
        QTest::qWait(0);
        QVERIFY(_route.isOpen());
        QCOMPARE(errorDialogs(), 0);
        QCOMPARE(_calls.cancels, 0);
        QVERIFY(displaying());
    }

    void theFlagRisesAfterTheFirstFrameBeforeTheUpdate()
    {
        // Built and opened by hand instead of through sync(), so the flag can be checked between
        // construction, opening and the first frame.
        auto *page = new hv::UpdateLocalDbPage(*_container);
        QVERIFY(!displaying());
        navigator().open(page, RouteOptions::dialog().withDismissable(false));
        QVERIFY(page->isVisible());
        QVERIFY(!displaying());
        QCOMPARE(_calls.updates, 0);
        QTRY_COMPARE(_calls.updates, 1);
        // Both changes happen after the first frame, and this fixes their order: the flag was
        // already up when the update began.
        QVERIFY(_calls.displayingAtUpdate);
        QVERIFY(displaying());
        // Shown again, it does not update again.
        page->hide();
        page->show();
        QTest::qWait(0);
        QCOMPARE(_calls.updates, 1);
    }

    void aDialogClosedBeforeItsFirstFrameStartsNothing()
    {
        // Uses sync() and not open(), because open() would wait for the very update that must not
        // start here.
        sync();
        _window->click(child(u"actionButton"_s));
        QVERIFY(result() == DialogActionType::cancel);
        QTRY_VERIFY(!_page);
        // Lets the queued first-frame work run, if it is still pending, before checking that it
        // neither updated nor raised the flag.
        QTest::qWait(0);
        QCOMPARE(_calls.updates, 0);
        QVERIFY(!displaying());
    }

    void theDialogShowsTheProgress()
    {
        open();
        QCOMPARE(title(), u"データを読み込んでいます"_s);
        QVERIFY(!shows(u"finishedCheckImage"_s));
        QVERIFY(_page->findChild<hv::CircularProgressIndicator *>()->isSpinning());
        QCOMPARE(ticked(), QStringList());
        QCOMPARE(buttonText(), u"キャンセル"_s);

        notifier().raise(&SetupLocalDbState::didSetupAddress);
        notifier().raise(&SetupLocalDbState::didSetupFlightMemo);
        // The second raise kept the first, so both rows are ticked while the title still says
        // loading.
        QCOMPARE(ticked(), (QStringList{u"addressRow"_s, u"flightMemoRow"_s}));
        QCOMPARE(title(), u"データを読み込んでいます"_s);
        QVERIFY(keep(_page->grab().toImage(), u"update_local_db_loading"_s));

        // Address and flight memo are already up and are raised a second time; the rows still end
        // as the full list.
        notifier().raiseEveryPart();
        QCOMPARE(title(), u"データ読み込みが完了しました"_s);
        QVERIFY(shows(u"finishedCheckImage"_s));
        QVERIFY(!_page->findChild<hv::CircularProgressIndicator *>()->isVisibleTo(_page));
        QCOMPARE(ticked(), kRowKeys);
        QCOMPARE(buttonText(), u"閉じる"_s);
        QVERIFY(child(u"actionButton"_s)->isEnabled());
        QVERIFY(keep(_page->grab().toImage(), u"update_local_db_done"_s));
    }

    void eachRiseOfTheErrorOpensOneErrorDialog()
    {
        open();
        notifier().raise(&SetupLocalDbState::didSetupSettings);
        notifier().raise(&SetupLocalDbState::hasError);
        // After the current frame, not in the middle of it.
        QCOMPARE(errorDialogs(), 0);
        QTRY_COMPARE(errorDialogs(), 1);
        // Further changes with the error kept open nothing more.
        notifier().raise(&SetupLocalDbState::didSetupAddress);
        // A turn of the event loop, so that another dialog queued by the change above would be
        // counted.
        QTest::qWait(0);
        QCOMPARE(errorDialogs(), 1);
        // Nobody may dismiss it.
        _window->press(Qt::Key_Escape);
        _window->click(QPoint(5, 5));
        QCOMPARE(errorDialogs(), 1);
        QCOMPARE(_calls.cancels, 0);
        QVERIFY(displaying());
        // Grabs the navigator rather than the page, so that the picture holds the error dialog as
        // well as the dialog under it.
        QVERIFY(keep(navigator().grab().toImage(), u"update_local_db_error"_s));
    }

    void eachEndingCancelsWhatRunsAndClearsTheFlag_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<std::optional<DialogActionType>>("closesWith");
        QTest::newRow("閉じる when done") << Ending::closeWhenDone << 0 << std::optional(DialogActionType::complete);
        QTest::newRow("キャンセル while loading")
            << Ending::cancelWhileLoading << 1 << std::optional(DialogActionType::cancel);
        QTest::newRow("閉じる of the error dialog")
            << Ending::closeTheError << 1 << std::optional(DialogActionType::cancel);
        // A sign-out removes the route without an answer, so the expected result is empty. The
        // cancel count still depends on whether the update was done.
        QTest::newRow("signed out while loading")
            << Ending::signOutWhileLoading << 1 << std::optional<DialogActionType>();
        QTest::newRow("signed out when done") << Ending::signOutWhenDone << 0 << std::optional<DialogActionType>();
    }

    void eachEndingCancelsWhatRunsAndClearsTheFlag()
    {
        QFETCH(Ending, ending);
        QFETCH(int, cancels);
        QFETCH(std::optional<DialogActionType>, closesWith);
        open();
        QVERIFY(displaying());
        // A dialog that closes itself clears the flag before it closes, not only when its widget goes.
        std::optional<bool> openWhenCleared;
        const hv::ProviderSubscription watch =
            _container->listen(hv::isDisplayingUpdateLocalDbPageProvider, [this, &openWhenCleared](bool, bool next) {
                if (!next) {
                    // Stays empty if the flag never falls; otherwise it records whether the route
                    // was still open at that moment.
                    openWhenCleared = _route.isOpen();
                }
            });
        switch (ending) {
        case Ending::closeWhenDone:
            notifier().raiseEveryPart();
            _window->click(child(u"actionButton"_s));
            break;
        case Ending::cancelWhileLoading:
            notifier().raise(&SetupLocalDbState::didSetupAddress);
            _window->click(child(u"actionButton"_s));
            break;
        case Ending::closeTheError:
            notifier().raise(&SetupLocalDbState::hasError);
            // The error dialog opens after the current frame, so its close button cannot be
            // clicked before this wait.
            QTRY_COMPARE(errorDialogs(), 1);
            _window->click(top()->findChild<QWidget *>(u"closeButton"_s));
            break;
        case Ending::signOutWhileLoading:
            notifier().raise(&SetupLocalDbState::didSetupAddress);
            signOut();
            break;
        case Ending::signOutWhenDone:
            notifier().raiseEveryPart();
            signOut();
            break;
        }
        // Both sides are optionals, so for the sign-outs an empty result matches the empty
        // expectation.
        QVERIFY(result() == closesWith);
        QTRY_VERIFY(!_page);
        QCOMPARE(_calls.cancels, cancels);
        QVERIFY(!displaying());
        // True is expected for the three endings that answer and false for the two sign-outs,
        // where the flag falls after the route has closed. An empty value equals neither, so a
        // flag that was never cleared fails here.
        QVERIFY(openWhenCleared == closesWith.has_value());
        QTest::qWait(0);
        QCOMPARE(errorDialogs(), 0);
    }
};

QTEST_MAIN(TestUpdateLocalDbPage)
#include "tst_update_local_db_page.moc"
