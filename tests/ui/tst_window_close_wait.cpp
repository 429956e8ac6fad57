#include <chrono>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "state/detach.h"
#include "state/provider.h"
#include "state/work_before_end.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/navigator_window.h"
#include "ui/window_close_wait.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using hv::ProviderContainer;
using hv::WindowCloseWait;
using hv::workBeforeEndProvider;
using hv::test::awaitTask;
using hv::test::Gate;
using hv::test::NavigatorWindow;

namespace {

constexpr std::chrono::milliseconds kCloseWaitTestLimit = 10s;

// A window watched by a close wait, over a container on a fake clock.
struct WatchedWindow {
    hv::test::FakeClock clock;
    ProviderContainer container{clock};
    NavigatorWindow window;
    WindowCloseWait wait{container};
    QSignalSpy closing{&wait, &WindowCloseWait::closing};

    WatchedWindow() { wait.watch(host()); }
    Q_DISABLE_COPY_MOVE(WatchedWindow)

    QWidget *host() { return window.navigator().window(); }
    std::shared_ptr<hv::WorkBeforeEnd> work() { return container.read(workBeforeEndProvider); }
};

// The caption of the notice on top of the window, empty when none shows.
QString shownNotice(const NavigatorWindow &window)
{
    const QWidget *top = window.top();
    const auto *line = top ? top->findChild<QLabel *>(u"fullScreenProgressCaption"_s) : nullptr;
    return line && line->isVisible() ? line->text() : QString();
}

void turns()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestWindowCloseWait final : public QObject
{
    Q_OBJECT

private slots:
    // A save that has ended, or none, holds nothing: the close goes through in its own call.
    void aCloseWithNothingPendingGoesThroughAtOnce()
    {
        WatchedWindow watched;
        awaitTask(watched.work()->track(hv::nothingToDo()), kCloseWaitTestLimit);

        QVERIFY(watched.host()->close());
        QCOMPARE(watched.closing.count(), 1);
        QVERIFY(!watched.host()->isVisible());
        QVERIFY(watched.window.navigator().stack().routes().isEmpty());
    }

    // A save on its way holds the close, with the notice over the window, until it has ended or the wait's bound
    // has passed on the clock; a close asked meanwhile changes nothing. Then the window closes, once.
    void aCloseWaitsForTheSaveAskedBeforeIt_data()
    {
        QTest::addColumn<bool>("saveEnds");
        QTest::newRow("the save ends") << true;
        QTest::newRow("the save outlasts the bound") << false;
    }

    void aCloseWaitsForTheSaveAskedBeforeIt()
    {
        QFETCH(bool, saveEnds);
        WatchedWindow watched;
        QWidget *host = watched.host();
        Gate gate;
        QCoro::Task<> save = watched.work()->track(hv::test::heldBy(gate));
        bool savedBeforeTheClose = false;
        connect(&watched.wait, &WindowCloseWait::closing, &watched.wait,
                [&save, &savedBeforeTheClose] { savedBeforeTheClose = save.isReady(); });

        QVERIFY(!host->close());
        QVERIFY(host->isVisible());
        QCOMPARE(shownNotice(watched.window), u"保存しています…"_s);
        QVERIFY(!host->close());
        watched.clock.advance(hv::kCloseWaitLimit - 1ms);
        turns();
        QVERIFY(host->isVisible());
        QCOMPARE(watched.closing.count(), 0);

        if (saveEnds) {
            gate.open();
        } else {
            watched.clock.advance(1ms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!host->isVisible(), static_cast<int>(kCloseWaitTestLimit.count()));
        QCOMPARE(watched.closing.count(), 1);
        QCOMPARE(savedBeforeTheClose, saveEnds);
        QVERIFY(watched.window.navigator().stack().routes().isEmpty());
        gate.open();
        awaitTask(std::move(save), kCloseWaitTestLimit);
    }
};

QTEST_MAIN(TestWindowCloseWait)
#include "tst_window_close_wait.moc"
