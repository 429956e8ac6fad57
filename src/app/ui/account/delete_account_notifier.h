#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/api_process_result.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "ui/account/account_request_notifier.h"

namespace hv {

class AccountLinkRepository;
class AccountRepository;

// Deletes an account: its link first when the user shows an attribute, so that no link is left pointing at
// a removed user, then the user. A refusal with "success": false counts as a failed removal. A removal that
// fails for a general or cs user ends as the deleteAccountWithLink error, since its link may be gone.
class DeleteAccountNotifier final : public AccountRequestNotifier<ApiProcessResult>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteAccountNotifier)

public:
    explicit DeleteAccountNotifier(Ref ref);
    ~DeleteAccountNotifier() override;

    // Does nothing for a system administrator.
    QCoro::Task<> deleteTapAction(std::shared_ptr<const User> user);

private:
    std::shared_ptr<AccountRepository> _accounts;
    std::shared_ptr<AccountLinkRepository> _links;
};

// Lives while the deletion dialog shows.
inline constexpr NotifierProvider<DeleteAccountNotifier> deleteAccountProvider{ProviderLifetime::autoDispose};

} // namespace hv
