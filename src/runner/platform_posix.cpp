// Outside Windows there is no console to attach, no COM and no themed title bar; SIGTERM asks the program to end.
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform.h"

namespace {

// The self-pipe of the termination requests: the handler may only write to it.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const int saved = errno;
    const char request = 1;
    // A full pipe already holds a request.
    (void)!::write(terminationPipe[1], &request, 1);
    errno = saved;
}

bool openTerminationPipe()
{
    if (::pipe(terminationPipe) != 0) {
        return false;
    }
    for (const int end : terminationPipe) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

std::vector<std::string> CollectEntrypointArguments(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8OrEmpty(argv[i] ? std::string_view(argv[i]) : std::string_view()));
    }
    return arguments;
}

void AttachToParentConsole() {}

void OpenDebugConsole() {}

void UseSafeDllSearchPath() {}

std::optional<int> CatchTerminationRequests()
{
    if (terminationPipe[0] < 0 && !openTerminationPipe()) {
        return std::nullopt;
    }
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        return std::nullopt;
    }
    return terminationPipe[0];
}

ComScope::ComScope() = default;

ComScope::~ComScope() = default;

std::optional<std::uint32_t> ReadAppsUseLightTheme()
{
    return std::nullopt;
}

void ApplyAppThemeToTitleBar(std::uintptr_t) {}

bool DecodeNativeWindowMessage(std::string_view, const void *, NativeWindowMessage &)
{
    return false;
}

WindowMessageKind ClassifyWindowMessage(unsigned)
{
    return WindowMessageKind::Other;
}
