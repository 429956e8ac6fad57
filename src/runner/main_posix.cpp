/*
 * Passes the arguments to the runner, with a fixed program name when argv is empty.
 */
#include "platform.h"
#include "run_hovanta.h"

int main(int argc, char **argv)
{
    return RunHovanta(CollectEntrypointArguments(argc, argv), argc > 0 ? argv[0] : "hovanta");
}
