#include "ui/app_start.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <exception>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/log.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/root_page.h"

namespace hv {

namespace {

constexpr QSize kWindowSize{1920, 1038};
constexpr QSize kMinimumWindowSize{1450, 768};

// Errors of the start-up name no stored value (the stores and the settings guarantee it), so their text
// may be shown.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void reportStartUpFailure(const QString &text)
{
    qCritical().noquote() << QStringLiteral("KIVO Nure could not start:") << text;
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("KIVO Nure"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, qApp, [] { QCoreApplication::exit(1); });
    box->open();
}

QSize lessFrame(QSize outer, const QMargins &frame)
{
    return {outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()};
}

} // namespace

QCoro::Task<> runGuardedStartUp(std::function<QCoro::Task<>()> body)
{
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportStartUpFailure(errorText(failure));
    }
}

void prepareWindow(QWidget *window)
{
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    window->resize(lessFrame(kWindowSize, frame));
    window->setMinimumSize(lessFrame(kMinimumWindowSize, frame));
    window->show();
    window->raise();
    window->activateWindow();
}

QCoro::Task<> startApp(std::function<void(QWidget *root)> setRootView)
{
    return runGuardedStartUp([setRootView = std::move(setRootView)]() -> QCoro::Task<> {
        // Every connection goes straight to the server, whatever the system or the environment names as proxy.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        installAppLookAndFeel(*qApp);
        // The product writes no debug output.
        setDebugPrintSink({});
        setAppVersion(BuildSettings::appVersion(), BuildSettings::appBuildNumber());

        auto *root = new RootPage;
        setRootView(root);
        // The window is sized and focused once the root view sits in it.
        QTimer::singleShot(0, root, [root] { prepareWindow(root->window()); });
        co_return;
    });
}

} // namespace hv
