#include "support/app_fixture.h"

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "model/api/file_download.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "platform/http/download_roots.h"
#include "platform/http/server_origins.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/await_task.h"

namespace hv::test {

namespace {

// Every folder holder start-up fills.
template <class... Dictionaries>
struct DictionaryList {
    static void init(const Directories &directories) { (awaitTask(Dictionaries::init(directories)), ...); }
    static void reset() { (Dictionaries::reset(), ...); }
};
using FolderDictionaries = DictionaryList<RendezvousPointImageDictionary, CautionImageDictionary,
                                          RendezvousPointFileDictionary, CautionFileDictionary>;

} // namespace

AppFixture::AppFixture(Options options)
    : _directories(std::make_shared<TemporaryDirectories>()), _secure(std::make_shared<MemorySecureStore>())
{
    // Silent as the product; put back at the end also when the start-up silenced it.
    _previousSink = setDebugPrintSink({});
    if (!options.install) {
        setDebugPrintSink(_previousSink);
        return;
    }
    // In start-up's order. The version texts are set once per process, so a test that needs others sets
    // them before its first fixture.
    setAppVersion(BuildSettings::appVersion(), BuildSettings::appBuildNumber());
    _preferences.emplace(_secure);
    if (options.openPreferences) {
        _preferences->open();
    }
    DownloadRoots::install(DownloadRoots::standard(*_directories));
    FolderDictionaries::init(*_directories);
}

AppFixture::~AppFixture()
{
    _preferences.reset();
    SharedPreference::reset();
    TokenStorage::reset();
    DownloadRoots::install({});
    FolderDictionaries::reset();
    setFileDownloadLimits({});
    ServerOrigins::use({}, {});
    setDebugPrintSink(std::move(_previousSink));
}

void AppFixture::useServers(const QString &gateway, const QString &authServer)
{
    ServerOrigins::use(gateway, authServer);
}

void AppFixture::useDownloadLimits(const FileDownloadLimits &limits)
{
    setFileDownloadLimits(limits);
}

} // namespace hv::test
