/*
 * Follows isarProvider and holds the opened database until dispose; the listener and the first
 * read both go through keep, which ignores what arrives after dispose.
 */
#include "model/local_db/local_db_keeper.h"

#include <utility>

#include "model/local_db/isar_provider.h"
#include "state/detach.h"

namespace hv {

void LocalDbKeeper::start(const Ref &ref)
{
    start(ref.container());
}

void LocalDbKeeper::start(ProviderContainer &container)
{
    if (_disposed) {
        return;
    }
    // The listener hears of an open that completes later, also one that succeeds on a retry.
    _subscription =
        container.listen(isarProvider, [this](const AsyncValue<std::shared_ptr<LocalDb>> &,
                                              const AsyncValue<std::shared_ptr<LocalDb>> &next) { keep(next); });
    // Takes a database that is already open, without waiting for a change.
    keep(container.read(isarProvider));
}

void LocalDbKeeper::dispose()
{
    _disposed = true;
    _subscription.close();
    // Emptying _db first means a second dispose closes nothing.
    if (std::shared_ptr<LocalDb> db = std::exchange(_db, nullptr)) {
        detach(db->close());
    }
}

void LocalDbKeeper::keep(const AsyncValue<std::shared_ptr<LocalDb>> &value)
{
    if (!_disposed && value.hasValue()) {
        _db = *value.value();
    }
}

} // namespace hv
