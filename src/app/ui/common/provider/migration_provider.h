#pragma once

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// Brings the stored form of the local database to the current version ("db_version"; absent reads as
// "1.0.1", current is "1.0.2"). From "1.0.1" it writes every rendezvous point back and empties
// "rendezvous_point_updated_at"; at "1.0.2" it only logs. Any other version is logged and thrown, and the
// key keeps it. Calls run one after the other. A failure leaves the version as it was, so the next call
// starts again.
QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container);

namespace migration_detail {
[[nodiscard]] bool isLocalDbOpening(Ref ref);
} // namespace migration_detail

// True while the local database is being opened: at start-up and again whenever it is reopened, which the
// home router answers by running its build steps, the migration check among them, once more.
inline constexpr Provider<bool> localDbOpeningProvider{&migration_detail::isLocalDbOpening};

} // namespace hv
