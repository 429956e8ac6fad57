#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "model/local_db/local_db.h"
#include "model/local_db/update_local_db_notifier.h"
#include "platform/http/cancellation_token.h"
#include "state/provider_container.h"

namespace hv::detail {

// What one incremental update shares between its steps. Each run has its own token and cancel flag, so a
// cancel reaches only that run. The steps hold the context, so it outlives the notifier: they reach the
// container, never the notifier's Ref, which throws once the notifier is disposed, and they publish only
// while the notifier is mounted.
struct UpdateRun {
    CancellationToken cancelToken;
    // Read between deletion batches on the store's writer thread, hence atomic.
    std::shared_ptr<std::atomic_bool> isCancelled = std::make_shared<std::atomic_bool>(false);
    QPointer<ProviderContainer> container;
    QPointer<UpdateLocalDbNotifier> notifier;
    std::shared_ptr<LocalDb> database;
    // Applies started without waiting (bases, groups); the run awaits them before it gives up its turn.
    std::vector<QCoro::Task<>> startedApplies;
    bool hasError = false;

    bool mounted() const { return notifier && notifier->_ref.mounted(); }
    bool cancelled() const { return isCancelled->load(); }

    // Throws once the container has ended (the program is closing).
    ProviderContainer &scope() const;

    // Raises one flag while the notifier is mounted; hasError is also kept by the run itself.
    void raise(bool SetupLocalDbState::*flag);

    // The change time stored under the key when it is present and not empty; otherwise the local midnight
    // one month before today (same day number, the calendar carrying over: 31 March gives 3 March), which
    // is not stored. As ISO 8601 without zone: 2026-11-13T00:00:00.000.
    QString latestUpdatedAt(QStringView key) const;
};

// The one-month fallback of UpdateRun::latestUpdatedAt for the given local date.
[[nodiscard]] QString oneMonthBefore(QDate today);

} // namespace hv::detail
