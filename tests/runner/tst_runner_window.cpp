// The host window inside the test process: hidden until the engine's first frame, shown once.
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/engine_view_controller.h"
#include "engine_host_window.h"

using namespace Qt::StringLiterals;

namespace {

// Counts the show events of the object it filters and passes them on, so the window behaves as it
// would without it.
class ShowCounter final : public QObject
{
public:
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

EngineLaunchSettings settingsFor(const char *module)
{
    EngineLaunchSettings settings;
    settings.appLibraryPath = QString::fromUtf8(module);
    return settings;
}

} // namespace

class TestRunnerWindow final : public QObject
{
    Q_OBJECT

private slots:
    void hiddenUntilTheLateRootArrivesThenShownOnce()
    {
        EngineHostWindow window(settingsFor(HV_LATE_ROOT_APP));
        ShowCounter counter;
        // Installed before the window is created, so a show during creation would be counted too.
        window.installEventFilter(&counter);
        QVERIFY(window.CreateHostWindow(u"KIVO Nure"_s, QPoint(0, 0), QSize(1920, 1080)));
        QVERIFY(!window.isVisible());

        // The wait is shorter than the 300 ms after which the module hands over its root.
        QTest::qWait(100); // the entry has run, but the root view is still on its way
        QVERIFY(!window.isVisible());
        QVERIFY(!window.viewController()->engine()->hasRootView());

        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 5000);
        QVERIFY(window.findChild<QWidget *>(u"lateRoot"_s));
        // Leaves time for a second show to turn up before the count is compared.
        QTest::qWait(100);
        QCOMPARE(counter.shows, 1);
    }

    void callbackSetAfterTheFirstFrameWaitsForForcedRedraw()
    {
        EngineHostWindow window(settingsFor(HV_LATE_ROOT_APP));
        QVERIFY(window.CreateHostWindow(u"KIVO Nure"_s, QPoint(0, 0), QSize(800, 600)));
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 5000);

        EngineViewController *controller = window.viewController();
        int calls = 0;
        // The first frame has already passed, so the callback stays unused until a redraw is
        // forced. It then serves a single frame: the second forced redraw leaves the count at 1.
        controller->engine()->SetNextFrameCallback([&calls] { ++calls; });
        QTest::qWait(100);
        QCOMPARE(calls, 0);

        controller->ForceRedraw();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
        controller->ForceRedraw();
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    // The title bar and the task bar show the program's icon, read by Qt's own PNG reader.
    void theWindowCarriesTheProgramIcon()
    {
        EngineHostWindow window(settingsFor(HV_LATE_ROOT_APP));
        // Read without creating the host window, so the icon has to be there once the object is
        // constructed.
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
        // The icon holds the 256 pixel image alone, so this smaller one is scaled down from it,
        // which needs the picture to be readable.
        QVERIFY(!icon.pixmap(32, 32).toImage().isNull());
    }

    void missingModuleFailsCreation()
    {
        EngineHostWindow window(settingsFor("/nonexistent/data/app.so"));
        // A module that cannot be loaded is reported by the return value, and no controller is
        // left behind for callers to use.
        QVERIFY(!window.CreateHostWindow(u"KIVO Nure"_s, QPoint(0, 0), QSize(800, 600)));
        QVERIFY(!window.isVisible());
        QVERIFY(!window.viewController());
    }

    void closingReleasesTheEngine()
    {
        EngineHostWindow window(settingsFor(HV_PROBE_APP));
        QVERIFY(window.CreateHostWindow(u"KIVO Nure"_s, QPoint(0, 0), QSize(800, 600)));
        // Turns null when the controller is deleted, so the wait below ends with the deletion
        // itself and never touches a dead object.
        QPointer<EngineViewController> controller = window.viewController();
        // The probe closes the window from inside its own widgets once it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(controller.isNull(), 5000);
        QVERIFY(!window.isVisible());
    }
};

// The windows live in this process, so the tests need a full application object with widget
// support.
QTEST_MAIN(TestRunnerWindow)
#include "tst_runner_window.moc"
