#pragma once

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// Brings the local database to the current schema. Only one schema exists so far: it waits for the
// database to open and writes nothing ("db_version" stays unwritten).
QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container);

namespace migration_detail {
[[nodiscard]] bool isLocalDbOpening(Ref ref);
} // namespace migration_detail

// True while the local database is being opened: at start-up and again whenever it is reopened, which the
// home router answers by running its build steps, the migration check among them, once more.
inline constexpr Provider<bool> localDbOpeningProvider{&migration_detail::isLocalDbOpening};

} // namespace hv
