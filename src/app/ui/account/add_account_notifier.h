#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/add_account_entity.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "ui/account/account_request_notifier.h"

namespace hv {

class AccountLinkRepository;
class AccountRepository;

// Registers an account: the user first, then, when an attribute is chosen, the user's link to it. The state
// holds the created user; a link that fails after the user was stored ends as the addAccountLink error.
class AddAccountNotifier final : public AccountRequestNotifier<std::optional<std::shared_ptr<User>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAccountNotifier)

public:
    explicit AddAccountNotifier(Ref ref);
    ~AddAccountNotifier() override;

    QCoro::Task<> addAccount(AddAccountEntity entity, std::optional<qint64> accountAttributeId);

private:
    std::shared_ptr<AccountRepository> _accounts;
    std::shared_ptr<AccountLinkRepository> _links;
};

inline constexpr NotifierProvider<AddAccountNotifier> addAccountNotifierProvider{ProviderLifetime::autoDispose};

} // namespace hv
