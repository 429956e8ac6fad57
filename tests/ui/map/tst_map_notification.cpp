// The map's notices: their look, one at a time for four seconds each on the clock, above every route.
#include <optional>

#include <QLabel>
#include <QTest>

#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/map/map_notification.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::MapNotification;

// Each test gets its own window, clock and host, so a notice still queued at the end of one test
// can't leak into the next.
class TestMapNotification final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<hv::test::NavigatorWindow> _window;

    // Looked up afresh on each call, because init() builds a new window for every test; call it
    // only while _window is set.
    QLabel *text() { return MapNotification::of(&_window->navigator())->findChild<QLabel *>(u"mapNotificationText"_s); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _app.emplace();
        _clock.emplace();
        _window.emplace(QSize(1920, 1080));
        QVERIFY(_window->isActive());
        MapNotification::install(&_window->navigator(), *_clock);
    }

    void cleanup()
    {
        // Reverse of init(): the window, with the host inside it, goes before the clock that times
        // its notices.
        _window.reset();
        _clock.reset();
        _app.reset();
    }

    // White for a confirmation, red for a failure; 272 wide at the bottom centre, 10 px above the edge.
    void looks_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("normal") << false << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("error") << true << QColor(0xFF, 0x5C, 0x5C);
    }

    void looks()
    {
        QFETCH(bool, isError);
        QFETCH(QColor, colour);
        MapNotification::showNotification(&_window->navigator(), u"緯度経度をコピーしました"_s, isError);
        MapNotification *host = MapNotification::of(&_window->navigator());
        QVERIFY(host && host->isVisible());
        QCOMPARE(text()->text(), u"緯度経度をコピーしました"_s);
        QCOMPARE(text()->palette().color(QPalette::WindowText), colour);
        QCOMPARE(text()->width(), 208);
        QCOMPARE(text()->font().pixelSize(), 17);
        QCOMPARE(host->width(), 272);
        const QRect area = host->parentWidget()->rect();
        QCOMPARE(host->geometry().center().x(), area.center().x());
        // QRect::bottom() is the last row inside the rectangle, on both sides here: in an area
        // 1080 high, 1079 - 10 = 1069, leaving rows 1070 to 1079 free.
        QCOMPARE(host->geometry().bottom(), area.bottom() - 10);
    }

    // Two in a row: the second waits for the first's four seconds, then shows for its own.
    void noticesQueue()
    {
        MapNotification::showNotification(&_window->navigator(), u"一"_s, false);
        MapNotification::showNotification(&_window->navigator(), u"二"_s, true);
        MapNotification *host = MapNotification::of(&_window->navigator());
        QCOMPARE(host->currentText(), u"一"_s);
        // The notice on show is not counted, only the one behind it.
        QCOMPARE(host->waiting(), 1);
        _clock->advance(3999ms);
        QCOMPARE(host->currentText(), u"一"_s);
        // The total is now exactly 4000 ms, the first moment at which the second notice may
        // replace the first.
        _clock->advance(1ms);
        QCOMPARE(host->currentText(), u"二"_s);
        QVERIFY(host->currentIsError());
        // The second notice's time runs from the switch, so it ends 8000 ms after both were sent.
        _clock->advance(4000ms);
        QCOMPARE(host->currentText(), QString());
        QVERIFY(!host->isVisible());
    }

    // A notice sent from a route above the page lies above that route.
    void showsAboveTheRoutes()
    {
        auto *detail = new QWidget;
        // A plain child QWidget doesn't paint its palette's window colour without this, and the
        // red would be missing from the grab.
        detail->setAutoFillBackground(true);
        QPalette red = detail->palette();
        red.setColor(QPalette::Window, Qt::red);
        detail->setPalette(red);
        _window->navigator().open(detail, hv::RouteOptions::page());
        QVERIFY(QTest::qWaitForWindowExposed(detail));
        MapNotification::showNotification(detail, u"上"_s, false);
        MapNotification *host = MapNotification::of(detail);
        QVERIFY(host->isVisible());
        const QImage shown = host->window()->grab().toImage();
        // Near the left edge at half height, to hit background rather than text. geometry() is
        // relative to the parent, so the point fits the window's grab only while the parent starts
        // at the window's origin.
        const QPoint corner = host->geometry().topLeft() + QPoint(20, host->height() / 2);
        // The grab is in device pixels: at a ratio of 2, x = 844 is read at 1688. Red here would
        // mean the route covers the notice.
        QCOMPARE(shown.pixelColor(corner * shown.devicePixelRatio()), hv::AppStyle::kNotificationBackground);
    }
};

QTEST_MAIN(TestMapNotification)
#include "tst_map_notification.moc"
