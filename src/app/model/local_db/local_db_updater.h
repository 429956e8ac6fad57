#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "state/update_local_db_notifier.h"

namespace hv {

// The incremental update: pulls what changed since the stored change times and applies it to the local
// database and the attachment folders.
class LocalDbUpdater final : public UpdateLocalDbNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDbUpdater)

public:
    explicit LocalDbUpdater(Ref ref);
    ~LocalDbUpdater() override;
};

} // namespace hv
