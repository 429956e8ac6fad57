/*
 * Wraps the wait on a gate in a task, which ends at once if the gate is already open.
 */
#include "support/gate.h"

namespace hv::test {

QCoro::Task<> heldBy(Gate &gate)
{
    co_await gate;
}

} // namespace hv::test
