// Qt-free platform layer of the runner. platform_win32.cpp implements it on Windows, platform_posix.cpp
// elsewhere; platform_common.cpp holds the rules both share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// UTF-16 to UTF-8. Invalid UTF-16 (an unpaired surrogate anywhere) gives "".
std::string WideToUtf8(std::u16string_view text);

// The text itself when it is valid UTF-8, else "".
std::string Utf8OrEmpty(std::string_view text);

// The command-line arguments after the program name, as UTF-8, in order; an argument that is not valid
// text keeps its position as "". Windows reads the process command line and ignores argc/argv.
std::vector<std::string> CollectEntrypointArguments(int argc, const char *const *argv);

// Attaches to the parent's console, or opens one when started under a debugger.
void AttachToParentConsole();
void OpenDebugConsole();

// Keeps DLL loads out of the working directory.
void UseSafeDllSearchPath();

// A request from outside to end the process (SIGTERM), caught from the first call on: the descriptor that turns
// readable once one came. None on Windows, where a program is ended through its window.
std::optional<int> CatchTerminationRequests();

// COM for the thread (single-threaded apartment) for the scope's lifetime.
class ComScope final
{
public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;
};

// The user's app theme: the registry value AppsUseLightTheme, absent when it cannot be read.
std::optional<std::uint32_t> ReadAppsUseLightTheme();

// Whether the title bar should be dark for a given AppsUseLightTheme value; absent means "leave it".
std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

// Sets the native window's title bar to the user's app theme.
void ApplyAppThemeToTitleBar(std::uintptr_t nativeWindow);

// A top-level window message in a Qt-free form.
struct NativeWindowMessage {
    void *window = nullptr;
    unsigned message = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// Reads a native event handed over by Qt; false when it is not a window message of this platform.
bool DecodeNativeWindowMessage(std::string_view eventType, const void *platformMessage, NativeWindowMessage &out);

enum class WindowMessageKind { FontChange, ColorizationChanged, Other };
WindowMessageKind ClassifyWindowMessage(unsigned message);
