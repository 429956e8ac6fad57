/*
 * Checks the program's start-up inside the test process: the guard around it, the window's size,
 * the proxy and debug output, and what closing the window ends. Tests that need the running
 * program call startInto, which gives hv::startApp fakes for its platform services, then find the
 * hv::RootPage below their own window and finish with endRun. The proxy settings,
 * hv::ServerOrigins and the two stores that endRun resets are shared by the whole process, so one
 * test's changes reach the next. Slots run in the order they are declared, which keeps the failing
 * start-up at the end.
 */
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/log.h"
#include "model/api/api_clients.h"
#include "model/local_db/local_db.h"
#include "model/local_db/periodic_timer_state_notifier.h"
#include "platform/http/http_client.h"
#include "platform/http/server_origins.h"
#include "platform/object_store/db_error.h"
#include "state/detach.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "state/work_before_end.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_connectivity_source.h"
#include "support/gate.h"
#include "support/memory_secure_store.h"
#include "support/scripted_http_server.h"
#include "support/temporary_directories.h"
#include "ui/app_start.h"
#include "ui/kivo_nure_app_state.h"
#include "ui/login/login_page.h"
#include "ui/root_page.h"

using namespace Qt::StringLiterals;

using hv::test::awaitTask;

namespace {

// Scans the top-level widgets because the start-up code hands out no pointer to its box. A hidden
// box is passed over, and null means that none is showing.
QMessageBox *openMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Runs the start-up with fakes; `window` stands in for the runner's window, which the root view fills.
void startInto(QWidget &window)
{
    const auto directories = std::make_shared<hv::test::TemporaryDirectories>();
    hv::StartUpPlatform platform{std::make_shared<hv::test::MemorySecureStore>(), directories,
                                 [] { return std::make_unique<hv::test::FakeConnectivitySource>(); }};
    awaitTask(hv::startApp(
        [&window](QWidget *root) {
            // The layout makes the root view a child of the window, which is how the tests find
            // hv::RootPage with findChild.
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(root);
        },
        std::move(platform)));
}

// A file in the bundled-font folder beside the program that is no font: registering it logs a line.
class BrokenBundledFont final
{
public:
    // Needs the application object, since applicationDirPath() depends on it. A file that cannot
    // be written raises nothing here, so the test checks that it exists.
    BrokenBundledFont() : _folder(QCoreApplication::applicationDirPath() + u"/data/fonts"_s)
    {
        QDir().mkpath(_folder);
        QFile file(filePath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write("not a font");
        }
    }
    ~BrokenBundledFont()
    {
        // The file goes first: rmpath removes only empty folders, walking upwards, and stops at
        // the program's own folder because that is not empty.
        QFile::remove(filePath());
        QDir().rmpath(_folder);
    }
    Q_DISABLE_COPY_MOVE(BrokenBundledFont)

    QString filePath() const { return _folder + u"/broken.ttf"_s; }

private:
    QString _folder;
};

// Deletes the root view while its window still lives, then resets the two static stores so that
// the next startInto does not meet this run's values.
void endRun(QWidget &window)
{
    delete window.findChild<hv::RootPage *>();
    hv::SharedPreference::reset();
    hv::TokenStorage::reset();
}

} // namespace

class TestAppStart final : public QObject
{
    Q_OBJECT

private slots:
    void aSucceedingStartUpShowsNoBox()
    {
        // Shows that the step really ran; without it, a guard that skipped the step would pass the
        // check for no box.
        bool ran = false;
        awaitTask(hv::runGuardedStartUp([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
        QVERIFY(ran);
        QVERIFY(!openMessageBox());
    }

    void theWindowLeavesMaximisedStateAndTakesItsSize()
    {
        QWidget window;
        window.showMaximized();
        // The native window must exist and be on screen before windowHandle() and its frame
        // margins can be used.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hv::prepareWindow(&window);
        const QMargins frame = window.windowHandle()->frameMargins();
        QVERIFY(!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)));
        // The expected sizes include the frame. With margins of 1 left, 1 right, 30 top and 1
        // bottom, the window itself would be 1918 x 1007.
        QCOMPARE(window.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()), QSize(1920, 1038));
        QCOMPARE(window.minimumSize() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()),
                 QSize(1450, 768));
        QVERIFY(window.isVisible());
    }

    // The debug output is silenced before the first step that can log: the look and feel, here failing to
    // register a broken bundled font, prints nothing.
    void startUpShowsTheLoginScreenWithoutProxyOrDebugOutput()
    {
        QWidget window;
        // Set on purpose, so that the NoProxy check below can pass only if start-up replaced it.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 9));
        {
            // Declared before the font, so the capture is destroyed after it; both end with this
            // block.
            const hv::test::DebugPrintCapture printed;
            const BrokenBundledFont brokenFont;
            // Without the file there would be nothing to log, and the empty output below would
            // prove nothing.
            QVERIFY(QFile::exists(brokenFont.filePath()));
            startInto(window);
            QVERIFY(hv::isDebugPrintDiscarding());
            QVERIFY2(printed.lines().isEmpty(), qPrintable(printed.lines().join(u'\n')));
        }

        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        QCOMPARE(hv::appVersion(), hv::BuildSettings::appVersion());
        QVERIFY(window.findChild<hv::RootPage *>());
        QVERIFY(window.findChild<hv::LoginPage *>());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.minimumSize(), QSize(1450, 768)); // no frame off screen
        endRun(window);
    }

    // The environment names a proxy at a closed port and the system configuration would use it; start-up
    // turns it off, so loopback requests go straight to the server.
    void proxyVariablesLeaveLoopbackRequestsDirect()
    {
        const QByteArray closedPort = "http://127.0.0.1:9";
        for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            qputenv(name, closedPort);
        }
        // An exemption for loopback inherited from the environment would make the request direct
        // even if start-up had left the proxy on.
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QWidget window;
        startInto(window);

        hv::test::ScriptedHttpServer server;
        QVERIFY(server.isListening());
        server.setDefault(hv::dev::ReplyScript::json(200, R"({"ok":true})"));
        // Set before the client's options are asked for, so that the request goes to the scripted
        // server.
        hv::ServerOrigins::use(server.origin(), server.origin());
        hv::HttpClient client(hv::ApiClients::tokenClientOptions());
        const hv::RawReply reply = awaitTask(client.exchange({.path = u"/token/short"_s}));
        QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));
        // Exactly one request arrived, so the reply came from this server without a second try.
        QCOMPARE(server.requests().size(), 1);
        hv::ServerOrigins::use({}, {});
        endRun(window);
    }

    void closingTheWindowCancelsTheTimerAndClosesTheDatabase()
    {
        QWidget window;
        startInto(window);
        auto *root = window.findChild<hv::RootPage *>();
        QVERIFY(root);
        QTRY_VERIFY(root->state().localDb().instance());
        // This reference keeps the database object alive after the program lets go of it, so the
        // read below can show that it was closed and not merely released.
        const std::shared_ptr<hv::LocalDb> db = root->state().localDb().instance();
        // The timer has to be seen running first, or finding it stopped after the close would say
        // nothing.
        QTRY_VERIFY(root->container().read(hv::periodicTimerStateProvider));
        QTRY_VERIFY(window.isVisible());

        window.close();
        QTRY_VERIFY(!root->container().read(hv::periodicTimerStateProvider));
        QVERIFY(!root->state().localDb().instance());
        QVERIFY_THROWS_EXCEPTION(hv::DbError, awaitTask(db->read([](hv::ReadTxn &txn) {
                                     return txn.collection(hv::prefectureSchema()).count();
                                 })));
        QVERIFY(QFile::exists(db->path()));
        endRun(window);
    }

    // A save on its way holds the window's close, and the database stays open for it, until the save has ended.
    void aCloseWaitsForASaveBeforeTheDatabaseCloses()
    {
        QWidget window;
        startInto(window);
        auto *root = window.findChild<hv::RootPage *>();
        QVERIFY(root);
        QTRY_VERIFY(root->state().localDb().instance());
        QTRY_VERIFY(window.isVisible());
        hv::test::Gate save;
        QCoro::Task<> saving = root->container().read(hv::workBeforeEndProvider)->track(hv::test::heldBy(save));

        // close() returns false when the window refuses the close event, here because the tracked
        // save has not ended.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(root->state().localDb().instance());
        save.open();
        // Nobody calls close() again: once the save ends, the window has to go by itself.
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!root->state().localDb().instance());
        // Finishes the tracked task while the gate it waited on still exists.
        awaitTask(std::move(saving));
        endRun(window);
    }

    // Last: the ended event loop leaves the thread's loops asked to quit.
    void aFailingStepIsReportedAndEndsTheProgramWithExitCodeOne()
    {
        // Announced before the step runs: Qt Test fails the test if this message never comes.
        QTest::ignoreMessage(QtCriticalMsg, "KIVO Nure could not start: the preference store cannot be read");
        awaitTask(hv::runGuardedStartUp([]() -> QCoro::Task<> {
            throw std::runtime_error("the preference store cannot be read");
            // Never reached, but it makes the lambda a coroutine, so the exception travels through
            // the task and is not thrown by the call itself.
            co_return;
        }));

        // The task has ended while its box is still open. The QPointer turns null when the box is
        // deleted, which the last check waits for.
        QPointer<QMessageBox> box = openMessageBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), u"KIVO Nure"_s);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), u"the preference store cannot be read"_s);

        // Closing the box ends the event loop with 1.
        QEventLoop loop;
        // Fires once the loop below is running; with the box as context, the click is dropped if
        // the box is gone by then.
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        QTimer::singleShot(30'000, &loop, [&loop] { loop.exit(99); }); // guards against a hang only
        QCOMPARE(loop.exec(), 1);
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
