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
// The coroutine is compiled once, in app_directory_provider.cpp, not in every includer.
QCoro::Task<QString> applicationSupportDirectory(Ref ref);
inline constexpr FutureProvider<QString> appDirectoryProvider{&applicationSupportDirectory};

} // namespace hv
