// Stands in for the Qt side of the runner in the MinGW compile check.
#include "run_hovanta.h"

int RunHovanta(const std::vector<std::string> &arguments, const char *)
{
    (void)arguments;
    return 0;
}
