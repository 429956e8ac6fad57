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
inline constexpr FutureProvider<std::shared_ptr<LocalDb>> isarProvider{
    [](Ref ref) -> QCoro::Task<std::shared_ptr<LocalDb>> {
        const QString directory = co_await ref.future(appDirectoryProvider);
        co_return co_await LocalDb::open(directory);
    }};

} // namespace hv
