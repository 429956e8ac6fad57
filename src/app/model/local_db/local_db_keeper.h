#pragma once

#include <memory>

#include "model/local_db/local_db.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// The root state's hold on the local database: start() begins the open without waiting for it and keeps
// the instance once it is open; dispose() closes the kept instance without waiting. An open that has not
// completed by then is left alone, and so is one that failed.
class LocalDbKeeper final
{
public:
    LocalDbKeeper() = default;
    Q_DISABLE_COPY_MOVE(LocalDbKeeper)
    ~LocalDbKeeper() = default;

    void start(const Ref &ref);
    void start(ProviderContainer &container);
    void dispose();

    // The kept instance, or null while the open has not completed (or after dispose).
    const std::shared_ptr<LocalDb> &instance() const { return _db; }

private:
    void keep(const AsyncValue<std::shared_ptr<LocalDb>> &value);

    // Declared last: it is closed first, so its listener never sees a half-destroyed keeper.
    std::shared_ptr<LocalDb> _db;
    bool _disposed = false;
    ProviderSubscription _subscription;
};

} // namespace hv
