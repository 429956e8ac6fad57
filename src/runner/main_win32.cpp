#include <windows.h>

#include "platform.h"
#include "run_hovanta.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    UseSafeDllSearchPath();
    AttachToParentConsole();
    int exitCode = 1;
    {
        // COM outlives everything Qt does on this thread: RunHovanta tears Qt down before it returns.
        ComScope com;
        exitCode = RunHovanta(CollectEntrypointArguments(0, nullptr), "hovanta");
    }
    return exitCode;
}
