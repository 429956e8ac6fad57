#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/local_db/local_db.h"
#include "state/app_directory_provider.h"
#include "state/provider.h"

namespace hv {

// The open local database, kept for the whole run and shared by every user. A failed open is the
// provider's error and is retried by the provider layer; the root state closes the instance at the end
// (LocalDbKeeper).
// The coroutine is compiled once, in isar_provider.cpp, not in every includer.
QCoro::Task<std::shared_ptr<LocalDb>> openLocalDb(Ref ref);
inline constexpr FutureProvider<std::shared_ptr<LocalDb>> isarProvider{&openLocalDb};

} // namespace hv
