#pragma once

#include <memory>

#include "model/local_db/emergency_users_service.h"
#include "model/repository/account_repository.h"
#include "state/provider.h"

namespace hv {

// The offline login over the account repository's list of offline-login users. Disposed with its last
// listener; sync keeps it alive until it ends.
inline constexpr Provider<std::shared_ptr<EmergencyUsersService>> emergencyUsersServiceProvider{
    [](Ref ref) {
        std::shared_ptr<AccountRepository> repository = ref.read(accountRepositoryProvider);
        EmergencyUsersFetch fetch = [repository] { return repository->fetchEmergencyUsers(); };
        return std::make_shared<EmergencyUsersService>(ref, std::move(fetch));
    },
    ProviderLifetime::autoDispose};

} // namespace hv
