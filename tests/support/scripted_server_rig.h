/*
 * Builds a provider container for tests around one scripted HTTP server. The constructor makes the
 * fixture, points the servers at the scripted one, adds its own four overrides to the caller's,
 * and only then builds the container and the window. A test queues replies on `server` and answers
 * on `picker`, and reaches the rest through the accessors. The destructor takes window, container
 * and fixture down in the reverse of that order.
 */
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QSize>

#include "model/api/app_dio.h"
#include "state/app_directory_provider.h"
#include "state/file_picker_provider.h"
#include "state/provider_container.h"
#include "state/url_opener_provider.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "support/recording_url_opener.h"
#include "support/scripted_file_picker.h"
#include "support/scripted_http_server.h"

namespace hv::test {

// The program's own repositories against a scripted server, signed in with a token, over the fixture's
// folders, with a scripted file picker, a recording URL opener and a 1920 x 1080 window with a navigator.
class ScriptedServerRig final
{
public:
    // The clock starts at `now` (the fake clock's default when not given).
    explicit ScriptedServerRig(std::vector<ProviderOverride> overrides = {}, QDateTime now = {})
        : _clock(std::move(now))
    {
        // Made first, because the directories override below reads its folders from it.
        _fixture.emplace();
        hv::test::AppFixture::useServers(server.origin(), server.origin());
        // Each call gives the same token "t", and the second callback finishes without doing
        // anything, so no sign-in request needs a script.
        SessionAccess session{[] { return std::make_shared<const Auth>(Auth{.accessToken = QStringLiteral("t")}); },
                              []() -> QCoro::Task<void> { co_return; }};
        overrides.push_back(dioProvider.overrideWithValue(AppDio::create(std::move(session))));
        overrides.push_back(directoriesProvider.overrideWithValue(
            std::static_pointer_cast<const Directories>(_fixture->directories())));
        // The override shares the object with the public member, so answers added after
        // construction still reach the program.
        overrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker)));
        overrides.push_back(urlOpenerProvider.overrideWithValue(std::shared_ptr<UrlOpener>(opener)));
        _container.emplace(_clock, std::move(overrides), [](int, const std::exception_ptr &) { return std::nullopt; });
        _window.emplace(QSize(1920, 1080));
    }
    ~ScriptedServerRig()
    {
        // This runs before the members are destroyed, so the clock, picker, opener and server are
        // still alive while these three go.
        _window.reset();
        _container.reset();
        _fixture.reset();
    }
    Q_DISABLE_COPY_MOVE(ScriptedServerRig)

    ScriptedHttpServer server;
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();

    ProviderContainer &container() { return *_container; }
    NavigatorWindow &window() { return *_window; }
    Navigator &navigator() { return _window->navigator(); }
    AppFixture &fixture() { return *_fixture; }

private:
    std::optional<AppFixture> _fixture;
    // Declared before _container, so it exists when the container is built and outlasts it.
    FakeClock _clock;
    std::optional<ProviderContainer> _container;
    std::optional<NavigatorWindow> _window;
};

} // namespace hv::test
