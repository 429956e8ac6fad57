#pragma once

#include <qcoro/qcorotask.h>

namespace hv {

class ProviderContainer;

// Brings the local database to the current schema. Only one schema exists so far: it waits for the
// database to open and writes nothing ("db_version" stays unwritten).
QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container);

} // namespace hv
