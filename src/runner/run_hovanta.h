// Qt-free entry into the runner, called by the platform's process entry point.
#pragma once

#include <string>
#include <vector>

// Creates the application and the host window, runs the event loop and returns the exit code: 0 after a
// normal end (the window closed, also by a termination request from outside), 1 when the window or the engine
// cannot be created. The application's widgets may refuse a close while they finish what they were asked (a
// save on its way); they close the window again once done, and the end follows that close.
int RunHovanta(const std::vector<std::string> &arguments, const char *programName);
