#include "ui/app_start.h"

#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/log.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/local_db.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "platform/directories.h"
#include "platform/http/download_roots.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_connectivity_source.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_loader_notifier.h"
#include "ui/common/bundled_images.h"
#include "ui/common/dialog_file_picker.h"
#include "ui/common/ui_probe.h"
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

// PDF copies that the system's viewer held when their viewer closed, or that a crash left, go once the first
// frame is up, on a worker.
void sweepPdfCopies(const Directories &directories)
{
    try {
        (void)QtConcurrent::run(&sweepStalePdfCopies, directories.temporary());
    } catch (const DirectoryError &error) {
        log.error(error);
    }
}

QCoro::Task<> startUp(std::function<void(QWidget *root)> setRootView, StartUpPlatform platform)
{
    // Every connection goes straight to the server, whatever the system or the environment names as proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // The product writes no debug output, from its very first step on.
    setDebugPrintSink({});
    setAppVersion(BuildSettings::appVersion(), BuildSettings::appBuildNumber());
    // The tests' way in; inert unless they ask for it.
    UiProbe::startIfAsked();

    // The keychain answers on a thread of its own and the largest image of a first screen (the login screen's logo)
    // is decoded on another, while this thread sets the look, opens the faces of the application's font, loads the
    // platform's network backend and builds the local database's schemas, which the root view's opening of the
    // database needs at once. The home chooses between login and map only once the token is in.
    TokenStorage::install(platform.secureStore);
    QCoro::Task<> tokenRead = TokenStorage::init();
    QCoro::Task<> logo = BundledImages::preload(AppStyle::kLoginLogo);
    installAppLookAndFeel(*qApp);
    const Directories &directories = *platform.directories;
    DownloadRoots::install(DownloadRoots::standard(directories));
    co_await RendezvousPointImageDictionary::init(directories);
    co_await CautionImageDictionary::init(directories);
    co_await RendezvousPointFileDictionary::init(directories);
    co_await CautionFileDictionary::init(directories);
    openAppFaces();
    co_await logo;
    if (platform.preloadConnectivity) {
        platform.preloadConnectivity();
    }
    (void)LocalDb::schemas();
    co_await tokenRead;
    // The connectivity watch comes after the token's read: on Linux its fallback and the keychain both set up
    // GLib's D-Bus types on first use, and two threads doing that at once can deadlock.
    std::unique_ptr<ConnectivitySource> connectivity = platform.connectivity();
    // Opening the preferences finds the token in (and moves one that an older version kept there into the
    // keychain).
    co_await SharedPreference::init(directories.applicationSupport());

    auto *root = new RootPage(platform.directories, std::move(connectivity), platform.filePicker);
    setRootView(root);
    // The window is sized and focused once the root view sits in it.
    QTimer::singleShot(0, root, [root] { prepareWindow(root->window()); });
    QTimer::singleShot(0, root, [directories = platform.directories] { sweepPdfCopies(*directories); });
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
            [] { return std::make_unique<QtConnectivitySource>(); }, std::make_shared<DialogFilePicker>(),
            [] { (void)QtConnectivitySource::loadDefaultBackend(); }};
}

QCoro::Task<> startApp(std::function<void(QWidget *root)> setRootView, StartUpPlatform platform)
{
    return runGuardedStartUp([setRootView = std::move(setRootView), platform = std::move(platform)] {
        return startUp(setRootView, platform);
    });
}

} // namespace hv
