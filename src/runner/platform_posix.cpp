// Outside Windows there is no console to attach, no COM and no themed title bar.
#include "platform.h"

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
