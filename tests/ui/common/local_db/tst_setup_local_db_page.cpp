/*
 * Drives the dialog page against a fake notifier placed in the provider container, checking what
 * the page shows, what it asks of the notifier and the result it closes with. A test opens the
 * page through the navigator, publishes states by hand, then reads child widgets by object name
 * and the counters the fake shares with the fixture. The page does part of its work only when the
 * event loop turns, so several tests check a count at once and again after a wait. The clock,
 * container and window are built in that order and taken down in reverse.
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/local_db/loading_title.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/local_db/setup_local_db_page.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::DialogActionType;
using hv::ProviderContainer;
using hv::SetupLocalDbState;
using hv::test::NavigatorWindow;

namespace {

constexpr auto kLimit = 5s;

// What the dialog asked of the notifiers it was given.
struct Calls {
    // Goes up in the fake's constructor, so 2 means the container has replaced one notifier with
    // another.
    int built = 0;
    int fills = 0;
    int cancels = 0;
};

// Stands in for the fill: the test publishes the states, and the fill and the cancel are only counted.
class FakeSetupLocalDbNotifier final : public hv::SetupLocalDbNotifier
{
public:
    // The counters belong to the fixture and are held by reference, so counts carry on when the
    // container replaces the notifier.
    FakeSetupLocalDbNotifier(hv::Ref ref, Calls &calls) : SetupLocalDbNotifier(std::move(ref)), _calls(calls)
    {
        ++_calls.built;
    }

    QCoro::Task<> setupLocalDb() override
    {
        ++_calls.fills;
        // Ends at once and leaves the state alone, so the page stays at whatever the test
        // publishes last.
        co_return;
    }
    void cancel() override { ++_calls.cancels; }

    void publish(const SetupLocalDbState &state) { setState(state); }

private:
    Calls &_calls;
};

// The five parts and the overall flag are separate fields, so both have to be set here for a
// finished page with ticked rows. hasError keeps its default.
SetupLocalDbState allLoaded()
{
    return {.didSetupAllData = true,
            .didSetupAddress = true,
            .didSetupRendezvousPoint = true,
            .didSetupFlightMemo = true,
            .didSetupCautions = true,
            .didSetupSettings = true};
}

// The account row is the one ticked by didSetupSettings; the others follow the flags their names
// suggest.
const QStringList kRowKeys{u"accountRow"_s, u"addressRow"_s, u"rpRow"_s, u"cautionRow"_s, u"flightMemoRow"_s};

} // namespace

// The data tables carry these types through QVariant columns. The macro has to stand at global
// scope, hence outside the namespace above.
Q_DECLARE_METATYPE(SetupLocalDbState)
Q_DECLARE_METATYPE(DialogActionType)

class TestSetupLocalDbPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::FakeClock> _clock;
    Calls _calls;
    std::unique_ptr<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
    // Turns null when the widget is deleted, which is how the tests see that a closed dialog is
    // really gone.
    QPointer<hv::SetupLocalDbPage> _page;
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _result;

    hv::Navigator &navigator() { return _window->navigator(); }
    FakeSetupLocalDbNotifier &notifier()
    {
        // The cast holds because init() overrides this provider with a factory that makes the
        // fake. Ask again after open() instead of keeping a reference, since opening builds a new
        // notifier.
        return static_cast<FakeSetupLocalDbNotifier &>(_container->notifier(hv::setupLocalDbProvider));
    }

    // Opened as the home opens it.
    void open()
    {
        _page = new hv::SetupLocalDbPage(*_container);
        _result = navigator().push<DialogActionType>(_page, hv::RouteOptions::dialog().withDismissable(false));
    }

    // Moves the task out, so it can be called once for each open().
    std::optional<DialogActionType> result() { return hv::test::awaitTask(std::move(*_result), kLimit); }

    QWidget *top() { return _window->top(); }
    int errorDialogs() { return _window->routesShowing<hv::ErrorDialog>(); }

    QWidget *child(const QString &name) const { return _page->findChild<QWidget *>(name); }
    QString buttonText() const { return _page->findChild<QAbstractButton *>(u"actionButton"_s)->text(); }
    // Asks whether the widget would show if the page did, so the answer does not depend on the
    // page's own visibility.
    bool shows(const QString &name) const { return child(name)->isVisibleTo(_page); }

private slots:
    void init()
    {
        _calls = {};
        _clock.emplace();
        _container = std::make_unique<ProviderContainer>(
            *_clock, std::vector{hv::setupLocalDbProvider.overrideWith([this](hv::Ref ref) {
                return std::unique_ptr<hv::SetupLocalDbNotifier>(
                    std::make_unique<FakeSetupLocalDbNotifier>(std::move(ref), _calls));
            })});
        _window.emplace();
        QVERIFY(_window->isActive());
    }

    void cleanup()
    {
        // The window goes before the container because the page was made with the container, and a
        // page that ends while loading still calls cancel() on its notifier. The clock goes last,
        // as the container was built on it.
        _result.reset();
        _window.reset();
        _container.reset();
        _clock.reset();
    }

    void aFreshNotifierFillsAfterTheFirstShow()
    {
        // A notifier left from before, as after an earlier dialog.
        hv::ProviderSubscription earlier =
            _container->listen(hv::setupLocalDbProvider, [](const SetupLocalDbState &, const SetupLocalDbState &) {});
        // Listening is enough to build the first notifier. The count of 2 after open() then shows
        // that the page asks for a fresh one even while another is listened to.
        QCOMPARE(_calls.built, 1);
        open();
        QCOMPARE(_calls.built, 2);
        QCOMPARE(_calls.fills, 0);
        QTRY_COMPARE(_calls.fills, 1);
        // Shown again, it does not fill again.
        _page->hide();
        _page->show();
        // Lets queued calls run, so a second fill posted by the second show would be counted
        // below.
        QTest::qWait(0);
        QCOMPARE(_calls.fills, 1);
    }

    void theDialogShowsTheProgress_data()
    {
        QTest::addColumn<SetupLocalDbState>("state");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("started") << SetupLocalDbState{} << QStringList();
        QTest::newRow("addresses") << SetupLocalDbState{.didSetupAddress = true} << QStringList{u"addressRow"_s};
        // Settings, address and flight memo are up, so three rows tick, but without
        // didSetupAllData the title and button stay those of a running load.
        QTest::newRow("three of five") << SetupLocalDbState{.didSetupAddress = true,
                                                            .didSetupFlightMemo = true,
                                                            .didSetupSettings = true}
                                       << QStringList{u"accountRow"_s, u"addressRow"_s, u"flightMemoRow"_s};
        QTest::newRow("four, then an error")
            << SetupLocalDbState{.hasError = true,
                                 .didSetupAddress = true,
                                 .didSetupRendezvousPoint = true,
                                 .didSetupCautions = true,
                                 .didSetupSettings = true}
            << QStringList{u"accountRow"_s, u"addressRow"_s, u"rpRow"_s, u"cautionRow"_s};
        QTest::newRow("done") << allLoaded() << kRowKeys;
        // A run that found another one under way is done without a ticked row.
        QTest::newRow("done, nothing ticked") << SetupLocalDbState{.didSetupAllData = true} << QStringList();
    }

    void theDialogShowsTheProgress()
    {
        QFETCH(SetupLocalDbState, state);
        QFETCH(QStringList, ticked);
        open();
        notifier().publish(state);
        // The title, check image, spinner and button hang on this flag alone; an error or a full
        // set of parts does not change them.
        const bool done = state.didSetupAllData;
        QCOMPARE(_page->findChild<hv::LoadingTitle *>()->text(),
                 done ? u"データ読み込みが完了しました"_s : u"データを読み込んでいます"_s);
        QCOMPARE(shows(u"finishedCheckImage"_s), done);
        auto *spinner = _page->findChild<hv::CircularProgressIndicator *>();
        QCOMPARE(spinner->isVisibleTo(_page), !done);
        QCOMPARE(spinner->isSpinning(), !done);
        QCOMPARE(child(u"finishedCheckImage"_s)->size(), QSize(48, 48));
        QCOMPARE(spinner->size(), QSize(48, 48));
        for (const QString &key : kRowKeys) {
            // Checked both ways: a row missing from the list must be hidden. The key is the
            // message, so a failure names its row.
            QVERIFY2(shows(key) == ticked.contains(key), qPrintable(key));
        }
        QCOMPARE(buttonText(), done ? u"閉じる"_s : u"キャンセル"_s);
        QVERIFY(child(u"actionButton"_s)->isEnabled());
    }

    void theButtonCancelsOnlyARunningFill_data()
    {
        QTest::addColumn<SetupLocalDbState>("state");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<DialogActionType>("closesWith");
        QTest::newRow("キャンセル while loading")
            << SetupLocalDbState{.didSetupAddress = true} << 1 << DialogActionType::cancel;
        QTest::newRow("閉じる when done") << allLoaded() << 0 << DialogActionType::complete;
    }

    void theButtonCancelsOnlyARunningFill()
    {
        QFETCH(SetupLocalDbState, state);
        QFETCH(int, cancels);
        QFETCH(DialogActionType, closesWith);
        open();
        notifier().publish(state);
        _window->click(child(u"actionButton"_s));
        QCOMPARE(_calls.cancels, cancels);
        // An empty result equals no enum value, so this also fails if the dialog closed without an
        // answer.
        QVERIFY(result() == closesWith);
        // Its end cancels nothing more.
        QTRY_VERIFY(!_page);
        QCOMPARE(_calls.cancels, cancels);
    }

    void eachRiseOfTheErrorOpensOneErrorDialog()
    {
        open();
        notifier().publish({.hasError = true});
        // After the current frame, not in the middle of it.
        QCOMPARE(errorDialogs(), 0);
        QTRY_COMPARE(errorDialogs(), 1);
        // Further changes with the error kept open nothing.
        notifier().publish({.hasError = true, .didSetupAddress = true});
        // Gives a wrongly queued second dialog the chance to open before the count is read.
        QTest::qWait(0);
        QCOMPARE(errorDialogs(), 1);
        // Nobody may dismiss it.
        _window->press(Qt::Key_Escape);
        _window->click(QPoint(5, 5));
        QCOMPARE(errorDialogs(), 1);
        QCOMPARE(_calls.cancels, 0);

        // The error dialog is the top route here. Its close button also ends the page beneath, and
        // the result read below is the page's own.
        _window->click(top()->findChild<QWidget *>(u"closeButton"_s));
        QCOMPARE(_calls.cancels, 1);
        QVERIFY(result() == DialogActionType::cancel);
        QTRY_VERIFY(!_page);
        QCOMPARE(_calls.cancels, 1);
        QCOMPARE(errorDialogs(), 0);
    }

    void anErrorThatFallsAndRisesAgainOpensASecondDialogButCancelsOnce()
    {
        open();
        notifier().publish({.hasError = true});
        QTRY_COMPARE(errorDialogs(), 1);
        QWidget *first = top();
        // Lowering the error does not close the dialog already open, so the next rise stacks a
        // second one on it.
        notifier().publish({});
        notifier().publish({.hasError = true});
        QTRY_COMPARE(errorDialogs(), 2);

        _window->click(top()->findChild<QWidget *>(u"closeButton"_s));
        QVERIFY(result() == DialogActionType::cancel);
        QTRY_VERIFY(!_page);
        QCOMPARE(top(), first);
        // The page went with the second dialog's close, so closing the first one adds no cancel
        // and the count stays at 1.
        _window->click(first->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE(errorDialogs(), 0);
        QCOMPARE(_calls.cancels, 1);
    }

    void anErrorAfterTheDialogClosedShowsNothing()
    {
        open();
        notifier().publish({.hasError = true});
        // Closed within the same frame, before the error would show.
        _window->click(child(u"actionButton"_s));
        QVERIFY(result() == DialogActionType::cancel);
        QTRY_VERIFY(!_page);
        // If the opening queued by the error were still pending, it would run here and show up in
        // the count.
        QTest::qWait(0);
        QCOMPARE(errorDialogs(), 0);
        QCOMPARE(_calls.cancels, 1);
    }

    void escAndOutsideClicksDoNothing()
    {
        open();
        // The handle is kept so that the route itself can be asked whether it is still open after
        // the key press and the click.
        const hv::RouteHandle route = navigator().stack().top();
        _window->press(Qt::Key_Escape);
        _window->click(QPoint(5, 5));
        QTest::qWait(0);
        QVERIFY(route.isOpen());
        QVERIFY(_page);
        QCOMPARE(_calls.cancels, 0);
    }

    void closedFromOutsideItCancelsOnlyARunningFill_data()
    {
        QTest::addColumn<SetupLocalDbState>("state");
        QTest::addColumn<int>("cancels");
        QTest::newRow("loading") << SetupLocalDbState{.didSetupAddress = true} << 1;
        // A failed run has not raised didSetupAllData, so closing it counts as cancelling, just
        // like a loading one.
        QTest::newRow("failed") << SetupLocalDbState{.hasError = true} << 1;
        QTest::newRow("done") << allLoaded() << 0;
    }

    void closedFromOutsideItCancelsOnlyARunningFill()
    {
        QFETCH(SetupLocalDbState, state);
        QFETCH(int, cancels);
        open();
        notifier().publish(state);
        // As the home does when the session ends under it.
        navigator().close(navigator().stack().top());
        // Closing the route by its handle passes no value, so the result is empty rather than
        // cancel.
        QVERIFY(!result());
        QTRY_VERIFY(!_page);
        QCOMPARE(_calls.cancels, cancels);
        QTest::qWait(0);
        // Matters for the failed row: its error was published just before the close, and the
        // dialog it would open must not appear afterwards.
        QCOMPARE(errorDialogs(), 0);
    }
};

QTEST_MAIN(TestSetupLocalDbPage)
#include "tst_setup_local_db_page.moc"
