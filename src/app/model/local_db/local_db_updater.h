#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/local_db/update_local_db_notifier.h"
#include "state/provider.h"

namespace hv {

namespace detail {
struct UpdateRun;
} // namespace detail

// The incremental update: pulls what changed since the stored change times and applies it to the local
// database and the attachment folders. Rendezvous points, flight memos, cautions and the settings (bases,
// groups, offline-login users) are pulled side by side; then the address hierarchy, one level after the
// other. Each run takes the run lock, so it never interleaves with a fill or another update, and has its
// own token and cancel flag. A run outlives the notifier: once the notifier is disposed the run goes on
// writing and publishes nothing.
class LocalDbUpdater final : public UpdateLocalDbNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDbUpdater)

public:
    explicit LocalDbUpdater(Ref ref);
    ~LocalDbUpdater() override;

    // Returns at once when the database was never filled or another run holds the run lock.
    QCoro::Task<> fetchLocalDb() override;
    QCoro::Task<> updateLocalDb() override;
    void cancel() override;

private:
    std::shared_ptr<detail::UpdateRun> newRun();

    // The run in progress or waiting for its turn; cancel reaches it and nothing else.
    std::weak_ptr<detail::UpdateRun> _current;
};

// Lives for the whole run; the menu's sync invalidates it to start from a fresh notifier.
inline constexpr NotifierProvider<UpdateLocalDbNotifier> updateLocalDbProvider{
    [](Ref ref) -> std::unique_ptr<UpdateLocalDbNotifier> { return std::make_unique<LocalDbUpdater>(std::move(ref)); }};

} // namespace hv
