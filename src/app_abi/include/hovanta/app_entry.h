// The contract between the runner's engine and the application module data/app.so.
#pragma once

class QWidget;

extern "C" {
struct HovantaAppHost {
    void *engine;                                     // opaque
    void (*setRootView)(void *engine, QWidget *root); // the engine takes the widget; the first frame follows
    int argc;                                         // UTF-8 arguments after the program name
    const char *const *argv;
};

using HovantaAppEntry = void (*)(const HovantaAppHost *host);

#if defined(_WIN32)
#define HOVANTA_APP_EXPORT __declspec(dllexport)
#else
#define HOVANTA_APP_EXPORT __attribute__((visibility("default")))
#endif

HOVANTA_APP_EXPORT void hovanta_app_entry(const HovantaAppHost *host); // the only symbol app.so exports
}

inline constexpr char kHovantaAppEntryName[] = "hovanta_app_entry";
