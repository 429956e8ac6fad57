// How the program and the development server end when they are asked to from outside.
#pragma once

#include <functional>

// Runs `quit` on the application's thread once the process is asked to end from outside (SIGTERM), in place of
// the signal's default end, which runs no destructor. On Windows a program is ended through its window, and
// nothing is watched. Needs the application object, which owns the watch.
void QuitOnTerminationRequest(std::function<void()> quit);
