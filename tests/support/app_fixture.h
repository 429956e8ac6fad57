#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "common/util/log.h"
#include "support/memory_secure_store.h"
#include "support/temporary_directories.h"
#include "support/temporary_preferences.h"

namespace hv {
struct FileDownloadLimits;
} // namespace hv

namespace hv::test {

// The process-wide services that start-up installs before the provider container exists, set up for one
// test case and reset when it ends, so no case sees another's: the token store (a memory keychain) and the
// preferences in a temporary folder, the download roots and the folders of the file stores under temporary
// directories, silenced debug output, the version texts, the download limits and the server origins. One
// fixture at a time, made in init() and dropped in cleanup().
class AppFixture final
{
public:
    struct Options {
        // False for a test that runs the start-up, which installs everything itself with secureStore() and
        // directories(): the fixture then only resets.
        bool install = true;
        // Open the preferences at once; false lets a test prepare the file or the secure store first.
        bool openPreferences = true;
    };

    AppFixture() : AppFixture(Options{}) {}
    explicit AppFixture(Options options);
    ~AppFixture();
    Q_DISABLE_COPY_MOVE(AppFixture)

    // The preferences and the token store (installed only with Options::install).
    TemporaryPreferences &preferences() { return *_preferences; }
    // The memory keychain behind the token store.
    MemorySecureStore &secure() const { return *_secure; }
    const std::shared_ptr<MemorySecureStore> &secureStore() const { return _secure; }
    const std::shared_ptr<TemporaryDirectories> &directories() const { return _directories; }

    // Points the clients at local servers until the fixture ends.
    static void useServers(const QString &gateway, const QString &authServer);
    // Until the fixture ends.
    static void useDownloadLimits(const FileDownloadLimits &limits);

private:
    std::shared_ptr<TemporaryDirectories> _directories;
    std::shared_ptr<MemorySecureStore> _secure;
    std::optional<TemporaryPreferences> _preferences;
    DebugPrintSink _previousSink;
};

} // namespace hv::test
