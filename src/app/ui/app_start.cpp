#include "ui/app_start.h"

#include <coroutine>
#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/log.h"
#include "common/util/shared_preference.h"
#include "common/util/token_storage.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "model/map/map_image_dictionary.h"
#include "platform/directories.h"
#include "platform/http/download_roots.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_connectivity_source.h"
#include "platform/resume_later.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/root_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kWindowSize{1920, 1038};
constexpr QSize kMinimumWindowSize{1450, 768};

void reportStartUpFailure(const QString &text)
{
    qCritical().noquote() << u"KIVO Nure could not start:"_s << text;
    auto *box = new QMessageBox(QMessageBox::Critical, u"KIVO Nure"_s, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, qApp, [] { QCoreApplication::exit(1); });
    box->open();
}

QSize lessFrame(QSize outer, const QMargins &frame)
{
    return {outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()};
}

// Resumes the awaiting coroutine on a later turn of the event loop, after everything queued before.
struct NextTurn final {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { resumeLater({waiter}); }
    void await_resume() const noexcept {}
};

QCoro::Task<> startUp(std::function<void(QWidget *root)> setRootView, StartUpPlatform platform)
{
    // Every connection goes straight to the server, whatever the system or the environment names as proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // The product writes no debug output, from its very first step on.
    setDebugPrintSink({});
    setAppVersion(BuildSettings::appVersion(), BuildSettings::appBuildNumber());

    // The keychain answers from another process: the token's read goes out first, and the steps that need no
    // token run while it is under way, each on a turn of the event loop of its own so that the keychain's
    // replies are taken in between. The home chooses between login and map only once the token is in.
    TokenStorage::install(platform.secureStore);
    QCoro::Task<> tokenRead = TokenStorage::init();
    const NextTurn nextTurn;
    co_await nextTurn;
    installAppLookAndFeel(*qApp);
    co_await nextTurn;
    std::unique_ptr<ConnectivitySource> connectivity = platform.connectivity();
    co_await nextTurn;
    const Directories &directories = *platform.directories;
    DownloadRoots::install(DownloadRoots::standard(directories));
    co_await MapImageDictionary::init(directories);
    co_await RendezvousPointImageDictionary::init(directories);
    co_await CautionImageDictionary::init(directories);
    co_await RendezvousPointFileDictionary::init(directories);
    co_await CautionFileDictionary::init(directories);
    co_await nextTurn;
    // The login screen's logo is the largest image a first screen shows: decoded now, it waits in the pixmap
    // cache, and the first image read also loads the image plugins.
    (void)QPixmap(u":/"_s + AppStyle::kLoginLogo.toString());
    co_await tokenRead;
    // Opening the preferences finds the token in (and moves one that an older version kept there into the
    // keychain).
    co_await SharedPreference::init(directories.applicationSupport());

    auto *root = new RootPage(platform.directories, std::move(connectivity));
    setRootView(root);
    // The window is sized and focused once the root view sits in it.
    QTimer::singleShot(0, root, [root] { prepareWindow(root->window()); });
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
        // Errors of the start-up name no stored value (the stores and the settings guarantee it), so their
        // text may be shown.
        reportStartUpFailure(exceptionText(failure));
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

StartUpPlatform StartUpPlatform::standard()
{
    return {std::make_shared<KeychainSecureStore>(), std::make_shared<StandardDirectories>(),
            [] { return std::make_unique<QtConnectivitySource>(); }};
}

QCoro::Task<> startApp(std::function<void(QWidget *root)> setRootView, StartUpPlatform platform)
{
    return runGuardedStartUp([setRootView = std::move(setRootView), platform = std::move(platform)] {
        return startUp(setRootView, platform);
    });
}

} // namespace hv
