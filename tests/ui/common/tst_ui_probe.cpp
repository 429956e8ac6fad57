/*
 * Sends UiProbe text requests and checks the JSON it answers about widgets, animations and counted
 * inputs. Most tests call the probe directly, while the last one starts it through an environment
 * variable and talks to it over a local socket. The widget tests build a fresh Window and wait
 * until it is exposed before they ask. The geometry they expect is written in window coordinates
 * and mapped to the screen for the comparison.
 */
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include "ui/common/ui_probe.h"

using namespace Qt::StringLiterals;
using hv::UiProbe;

namespace {

// An answer that is not a JSON object becomes an empty one here, and its missing values read as 0
// or false. A check for 0 or false therefore also passes when the key is absent.
QJsonObject ask(const UiProbe &probe, const QByteArray &request)
{
    return QJsonDocument::fromJson(probe.answer(request)).object();
}

} // namespace

class TestUiProbe final : public QObject
{
    Q_OBJECT

private:
    // Two panels side by side, each with a button named alike; the second panel's button reaches past it.
    struct Window {
        // Declared first because members are initialised in order and both panels take its address
        // as their parent. It also owns them: the panels, buttons and text box are deleted with
        // it.
        QWidget top;
        QWidget *left = new QWidget(&top);
        QWidget *right = new QWidget(&top);
        QPushButton *leftButton = new QPushButton(u"左"_s, left);
        QPushButton *rightButton = new QPushButton(u"右"_s, right);
        // The text is a marker: the locate test looks for part of it in the raw answer.
        QLineEdit *password = new QLineEdit(u"hunter2-secret"_s, left);

        Window()
        {
            top.resize(400, 200);
            left->setObjectName(u"left"_s);
            right->setObjectName(u"right"_s);
            left->setGeometry(0, 0, 200, 200);
            right->setGeometry(200, 0, 200, 200);
            for (QPushButton *button : {leftButton, rightButton}) {
                button->setObjectName(u"button"_s);
            }
            leftButton->setGeometry(10, 20, 100, 30);
            rightButton->setGeometry(150, 20, 100, 30); // 50 of its 100 pixels lie outside its panel
            password->setObjectName(u"passwordBox"_s);
            password->setGeometry(10, 100, 150, 30);
            top.show();
        }
    };

private slots:
    // Qt Test pairs this with the test below by its name and runs that test once for each row.
    void locateFindsTheOneShownWidgetOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("matches");
        QTest::addColumn<QRect>("area"); // in the window; null without a rectangle

        QTest::newRow("one name, two buttons") << u"button"_s << 2 << QRect();
        QTest::newRow("scoped to the left panel") << u"left/button"_s << 1 << QRect(10, 20, 100, 30);
        // The panel starts at 200 and the button at 150 inside it, so its left edge is 350. The
        // panel ends at 400, which leaves 50 of the 100 pixels in view.
        QTest::newRow("cut off by its panel") << u"right/button"_s << 1 << QRect(350, 20, 50, 30);
        QTest::newRow("no such widget") << u"left/nothing"_s << 0 << QRect();
        QTest::newRow("not inside that panel") << u"right/passwordBox"_s << 0 << QRect();
        QTest::newRow("a text box: only its place") << u"passwordBox"_s << 1 << QRect(10, 100, 150, 30);
    }
    void locateFindsTheOneShownWidgetOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(int, matches);
        QFETCH(QRect, area);
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        const UiProbe probe;

        const QByteArray raw = probe.answer("locate " + path.toUtf8());
        // Checked on the raw bytes before parsing, so the text would be found under whatever key
        // it appeared.
        QVERIFY2(!raw.contains("hunter2"), raw.constData());
        const QJsonObject answer = QJsonDocument::fromJson(raw).object();
        QCOMPARE(answer.value(u"matches"_s).toInt(), matches);
        // A rectangle is expected for exactly one match. With none or two, the key has to be
        // missing, not zero.
        QCOMPARE(answer.contains(u"x"_s), !area.isNull());
        if (!area.isNull()) {
            // The probe answers in screen coordinates, so the corner is mapped while the size
            // stays as it is.
            const QRect expected(window.top.mapToGlobal(area.topLeft()), area.size());
            QCOMPARE(QRect(answer.value(u"x"_s).toInt(), answer.value(u"y"_s).toInt(), answer.value(u"width"_s).toInt(),
                           answer.value(u"height"_s).toInt()),
                     expected);
            QCOMPARE(answer.value(u"enabled"_s).toBool(), true);
        }
    }

    void hiddenAndDisabledWidgetsAreToldApart()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        const UiProbe probe;
        // With one panel hidden the plain name fits a single button, which lets the next request
        // read its enabled state without a path.
        window.right->hide();
        QCOMPARE(ask(probe, "locate button").value(u"matches"_s).toInt(), 1);
        window.leftButton->setEnabled(false);
        QCOMPARE(ask(probe, "locate button").value(u"enabled"_s).toBool(), false);
        // The button was not hidden itself; it is out of sight because its window is.
        window.top.hide();
        QCOMPARE(ask(probe, "locate left/button").value(u"matches"_s).toInt(), 0);
    }

    void settledOnlyWithoutARunningAnimationInAShownWidget()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        const UiProbe probe;
        QCOMPARE(ask(probe, "settle").value(u"settled"_s).toBool(), true);

        auto *fade = new QVariantAnimation(window.right);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // A minute is far longer than the test takes, so the animation cannot end by itself
        // between the requests.
        fade->setDuration(60000);
        fade->start();
        QCOMPARE(ask(probe, "settle").value(u"settled"_s).toBool(), false);
        window.right->hide(); // a closed route's leftovers do not count
        QCOMPARE(ask(probe, "settle").value(u"settled"_s).toBool(), true);
        // Shown again before the stop, so that the last answer depends on the stopped animation
        // and not on the hidden panel.
        window.right->show();
        fade->stop();
        QCOMPARE(ask(probe, "settle").value(u"settled"_s).toBool(), true);
    }

    void inputsCountTheReleasesTheWindowsTake()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        const UiProbe probe;
        QCOMPARE(ask(probe, "inputs").value(u"inputs"_s).toInteger(), 0);
        // Both inputs go to the native window, not to a widget. One click and one key press make
        // two releases, hence the 2 below.
        QTest::mouseClick(window.top.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
        QTest::keyClick(window.top.windowHandle(), Qt::Key_A);
        QCOMPARE(ask(probe, "inputs").value(u"inputs"_s).toInteger(), 2);
        QCOMPARE(ask(probe, "settle").value(u"inputs"_s).toInteger(), 2);
        QVERIFY(ask(probe, "undo").contains(u"error"_s));
    }

    // Without the switch nothing listens; with it, the socket it names answers each line.
    void listensOnlyWhenAsked()
    {
        // The surrounding environment may already set the variable, which would spoil the first
        // half of the test.
        qunsetenv("HV_UI_PROBE");
        UiProbe::startIfAsked();
        QVERIFY(qApp->findChildren<UiProbe *>().isEmpty());

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = folder.filePath(u"probe"_s);
        qputenv("HV_UI_PROBE", name.toUtf8());
        UiProbe::startIfAsked();
        qunsetenv("HV_UI_PROBE");
        QCOMPARE(qApp->findChildren<UiProbe *>().size(), 1);

        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(5000));
        socket.write("locate left/button\nlocate nothing\n");
        // peek leaves the bytes in the socket for the readLine calls below. Waiting for two line
        // ends keeps those calls from reading half an answer.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 && socket.peek(4096).count('\n') == 2, 5000);
        QCOMPARE(QJsonDocument::fromJson(socket.readLine()).object().value(u"matches"_s).toInt(), 1);
        QCOMPARE(QJsonDocument::fromJson(socket.readLine()).object().value(u"matches"_s).toInt(), 0);
        // The probe is a child of the application and would otherwise live on after this test.
        delete qApp->findChildren<UiProbe *>().first();
    }
};

QTEST_MAIN(TestUiProbe)
#include "tst_ui_probe.moc"
