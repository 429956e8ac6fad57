// Runs one first-time fill or one update of the local database in a given profile against given servers,
// as the program would, so that a test can kill it with SIGKILL in the middle and check what a second run
// makes of the profile.
//
//     local_db_update_driver <profile folder> <gateway origin> <auth-server origin> fill|update
//
// The access token comes on standard input (one line), never on the command line. Exit code 0 when the run
// completed, 1 when it ended with an error, 2 on wrong use.

#include <iostream>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>

#include "common/util/log.h"
#include "dev_server.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/local_db_updater.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "platform/directories.h"
#include "platform/http/download_roots.h"
#include "platform/http/server_origins.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/await_task.h"
#include "support/memory_secure_store.h"
#include "ui/common/local_db/setup_local_db_notifier.h"

using namespace Qt::StringLiterals;

namespace {

// The program's folders, under one root.
class ProfileDirectories final : public hv::Directories
{
public:
    explicit ProfileDirectories(QString root) : _root(std::move(root)) {}

    QString applicationSupport() const override { return folder(u"support"_s); }
    QString documents() const override { return folder(u"documents"_s); }
    QString downloads() const override { return folder(u"downloads"_s); }
    QString temporary() const override { return folder(u"tmp"_s); }

private:
    QString folder(const QString &name) const
    {
        const QString path = QDir(_root).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QString _root;
};

template <class P>
bool run(hv::ProviderContainer &container, const P &provider, QCoro::Task<> task)
{
    // Listened to, as the dialogs do, so the notifier stays for the whole run.
    hv::ProviderSubscription listener = container.listen(provider, [](const auto &, const auto &) {});
    hv::test::awaitTask(std::move(task), std::chrono::minutes(10));
    const hv::SetupLocalDbState state = container.read(provider);
    return state.didSetupAllData && !state.hasError;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5 || (arguments.at(4) != u"fill"_s && arguments.at(4) != u"update"_s)) {
        std::cerr << "usage: local_db_update_driver <profile> <gateway> <auth server> fill|update\n";
        return 2;
    }
    // Silent as the product.
    hv::setDebugPrintSink({});
    std::string tokenLine;
    std::getline(std::cin, tokenLine);
    const QString token = QString::fromStdString(tokenLine).trimmed();

    const auto directories = std::make_shared<ProfileDirectories>(arguments.at(1));
    hv::ServerOrigins::use(arguments.at(2), arguments.at(3));
    hv::TokenStorage::install(std::make_shared<hv::test::MemorySecureStore>());
    hv::DownloadRoots::install(hv::DownloadRoots::standard(*directories));
    hv::test::awaitTask(hv::RendezvousPointImageDictionary::init(*directories));
    hv::test::awaitTask(hv::CautionImageDictionary::init(*directories));
    hv::test::awaitTask(hv::RendezvousPointFileDictionary::init(*directories));
    hv::test::awaitTask(hv::CautionFileDictionary::init(*directories));
    hv::test::awaitTask(hv::SharedPreference::init(directories->applicationSupport()));

    hv::SystemClock clock;
    hv::ProviderContainer container(clock, {hv::directoriesProvider.overrideWithValue(
                                               std::static_pointer_cast<const hv::Directories>(directories))});
    const hv::dev::DemoAccount account = hv::dev::DevServer::demoAccount();
    hv::test::awaitTask(container.notifier(hv::sessionStateProvider)
                            .login({.accessToken = token, .companyId = account.companyId, .userId = account.userId}));

    bool completed = false;
    if (arguments.at(4) == u"fill"_s) {
        completed =
            run(container, hv::setupLocalDbProvider, container.notifier(hv::setupLocalDbProvider).setupLocalDb());
    } else {
        completed =
            run(container, hv::updateLocalDbProvider, container.notifier(hv::updateLocalDbProvider).updateLocalDb());
    }
    hv::SharedPreference::reset();
    return completed ? 0 : 1;
}
