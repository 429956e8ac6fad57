// Windows side of the runner's platform layer. Qt-free, so the MinGW compile check can build it.
#include <cstdio>
#include <cwchar>
#include <ios>

#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

#include "platform.h"

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
// Supplies the attribute number for SDK headers that do not define the name.
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace {

// A view without a copy, valid only while text is; null gives an empty view.
std::u16string_view asUtf16(const wchar_t *text)
{
    // The cast below relies on wchar_t being 16 bits wide; elsewhere the build stops here.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return text ? std::u16string_view(reinterpret_cast<const char16_t *>(text), std::wcslen(text))
                : std::u16string_view();
}

} // namespace

std::vector<std::string> CollectEntrypointArguments(int, const char *const *)
{
    std::vector<std::string> arguments;
    int count = 0;
    // The array and its strings share one block, so a single LocalFree releases them, after every
    // string has been converted.
    wchar_t **split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (split == nullptr) {
        return arguments;
    }
    // Index 0 is the program name: a command line of app.exe a b gives a and b.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(WideToUtf8(asUtf16(split[i])));
    }
    ::LocalFree(split);
    return arguments;
}

void OpenDebugConsole()
{
    // Fails when the process already has a console, and the streams then stay as they are.
    if (!::AllocConsole()) {
        return;
    }
    FILE *unused = nullptr;
    // The C stream does not follow a newly allocated console by itself, so it is reopened on the
    // console's output.
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios_base::sync_with_stdio();
}

void AttachToParentConsole()
{
    // Without a parent console, as in a start from the desktop, attaching fails; the debugger
    // check keeps such a start from opening a console window for the user.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        OpenDebugConsole();
    }
}

void UseSafeDllSearchPath()
{
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

ComScope::ComScope()
{
    // The result is ignored: a thread that already has COM keeps its apartment.
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ComScope::~ComScope()
{
    ::CoUninitialize();
}

std::optional<int> CatchTerminationRequests()
{
    return std::nullopt;
}

std::optional<std::uint32_t> ReadAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail, so it ends as absent rather than as a
    // misread number.
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The title bar keeps its look when the theme cannot be read, the handle is zero or it no longer
// names a window.
void ApplyAppThemeToTitleBar(std::uintptr_t nativeWindow)
{
    const std::optional<bool> dark = DarkTitleBarFor(ReadAppsUseLightTheme());
    if (!dark || nativeWindow == 0 || !::IsWindow(reinterpret_cast<HWND>(nativeWindow))) {
        return;
    }
    // The attribute is read as a four-byte BOOL, so a one-byte C++ bool would not fit the size
    // passed below.
    const BOOL enable = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(nativeWindow), DWMWA_USE_IMMERSIVE_DARK_MODE, &enable,
                            sizeof(enable));
}

bool DecodeNativeWindowMessage(std::string_view eventType, const void *platformMessage, NativeWindowMessage &out)
{
    // Qt names its MSG events this way, and the cast below holds only for them. On false, out is
    // left untouched.
    if (eventType != "windows_generic_MSG" || platformMessage == nullptr) {
        return false;
    }
    const MSG *msg = static_cast<const MSG *>(platformMessage);
    out.window = msg->hwnd;
    out.message = msg->message;
    out.wparam = static_cast<std::uintptr_t>(msg->wParam);
    out.lparam = static_cast<std::intptr_t>(msg->lParam);
    return true;
}

// Reduces the message number to the kinds the runner tells apart, so callers need no Windows
// headers.
WindowMessageKind ClassifyWindowMessage(unsigned message)
{
    switch (message) {
    case WM_FONTCHANGE:
        return WindowMessageKind::FontChange;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return WindowMessageKind::ColorizationChanged;
    default:
        return WindowMessageKind::Other;
    }
}
