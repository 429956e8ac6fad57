#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/user_role.h"
#include "model/entity/add_account_entity.h"
#include "model/entity/api_process_result.h"
#include "state/provider.h"
#include "ui/account/account_request_notifier.h"

namespace hv {

class AccountLinkRepository;
class AccountRepository;

// Changes an account: the user first, then its link when the role before or after carries one (general and
// cs). The state holds a successful result only: a refusal with "success": false is an error, and no link
// request follows it. A link that fails after the user was changed ends as the addAccountLink error.
class EditingAccountNotifier final : public AccountRequestNotifier<std::optional<ApiProcessResult>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingAccountNotifier)

public:
    explicit EditingAccountNotifier(Ref ref);
    ~EditingAccountNotifier() override;

    // The link is set to the attribute when the new role carries one, and removed otherwise.
    QCoro::Task<> editAccount(EditingAccountEntity entity, std::optional<qint64> accountAttributeId,
                              UserRole previousRole);

private:
    std::shared_ptr<AccountRepository> _accounts;
    std::shared_ptr<AccountLinkRepository> _links;
};

inline constexpr NotifierProvider<EditingAccountNotifier> editingAccountNotifierProvider{ProviderLifetime::autoDispose};

// Whether users of the role are linked to an account attribute.
[[nodiscard]] constexpr bool carriesAccountLink(UserRole role)
{
    return role == UserRole::general || role == UserRole::cs;
}

} // namespace hv
