#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <stdexcept>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/log.h"
#include "common/util/shared_preference.h"
#include "common/util/token_storage.h"
#include "state/detach.h"
#include "support/await_task.h"
#include "support/fake_connectivity_source.h"
#include "support/memory_secure_store.h"
#include "support/temporary_directories.h"
#include "ui/app_start.h"
#include "ui/login/login_page.h"
#include "ui/root_page.h"

using hv::test::awaitTask;

namespace {

QMessageBox *openMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

class TestAppStart final : public QObject
{
    Q_OBJECT

private slots:
    void aSucceedingStartUpShowsNoBox()
    {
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hv::prepareWindow(&window);
        const QMargins frame = window.windowHandle()->frameMargins();
        QVERIFY(!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)));
        QCOMPARE(window.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()), QSize(1920, 1038));
        QCOMPARE(window.minimumSize() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()),
                 QSize(1450, 768));
        QVERIFY(window.isVisible());
    }

    void startUpShowsTheLoginScreenWithoutProxyOrDebugOutput()
    {
        QWidget window; // stands in for the runner's window: the root view fills it
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        const auto directories = std::make_shared<hv::test::TemporaryDirectories>();
        hv::StartUpPlatform platform{std::make_shared<hv::test::MemorySecureStore>(), directories,
                                     [] { return std::make_unique<hv::test::FakeConnectivitySource>(); }};
        awaitTask(hv::startApp(
            [&window](QWidget *root) {
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(root);
            },
            std::move(platform)));

        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
        QVERIFY(hv::isDebugPrintDiscarding());
        QCOMPARE(hv::appVersion(), hv::BuildSettings::appVersion());
        QVERIFY(window.findChild<hv::RootPage *>());
        QVERIFY(window.findChild<hv::LoginPage *>());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.minimumSize(), QSize(1450, 768)); // no frame off screen
        delete window.findChild<hv::RootPage *>();
        hv::SharedPreference::reset();
        hv::TokenStorage::reset();
    }

    // Last: the ended event loop leaves the thread's loops asked to quit.
    void aFailingStepIsReportedAndEndsTheProgramWithExitCodeOne()
    {
        QTest::ignoreMessage(QtCriticalMsg, "KIVO Nure could not start: the preference store cannot be read");
        awaitTask(hv::runGuardedStartUp([]() -> QCoro::Task<> {
            throw std::runtime_error("the preference store cannot be read");
            co_return;
        }));

        QPointer<QMessageBox> box = openMessageBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("KIVO Nure"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), QStringLiteral("the preference store cannot be read"));

        // Closing the box ends the event loop with 1.
        QEventLoop loop;
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        QTimer::singleShot(30'000, &loop, [&loop] { loop.exit(99); }); // guards against a hang only
        QCOMPARE(loop.exec(), 1);
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
