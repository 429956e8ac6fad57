#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/directories.h"
#include "state/provider.h"

namespace hv {

// The platform's folders; tests override it with folders of their own.
inline constexpr Provider<std::shared_ptr<const Directories>> directoriesProvider{
    [](Ref) -> std::shared_ptr<const Directories> { return std::make_shared<StandardDirectories>(); }};

// The application-support folder, where the local database lives. A failed lookup fails the provider, and
// with it the opening of the database.
inline constexpr FutureProvider<QString> appDirectoryProvider{[](Ref ref) -> QCoro::Task<QString> {
    const std::shared_ptr<const Directories> directories = ref.watch(directoriesProvider);
    co_return directories->applicationSupport();
}};

} // namespace hv
