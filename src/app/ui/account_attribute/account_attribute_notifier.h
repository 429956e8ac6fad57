#pragma once

#include <memory>

#include "model/entity/account_attribute.h"
#include "state/provider.h"
#include "state/server_list_notifier.h"

namespace hv {

// Every account attribute of the company, in the server's order. A failed fetch is always an error, never
// an empty list.
class AccountAttributeNotifier final : public ServerListNotifier<AccountAttribute>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAttributeNotifier)

public:
    explicit AccountAttributeNotifier(Fetch fetch);
    ~AccountAttributeNotifier() override;
};

namespace account_attribute_detail {
[[nodiscard]] std::unique_ptr<AccountAttributeNotifier> buildAccountAttributeNotifier(Ref ref);
} // namespace account_attribute_detail

// Disposed with its last watcher: the page, the attribute form and the account form share one list.
inline constexpr NotifierProvider<AccountAttributeNotifier> accountAttributeProvider{
    &account_attribute_detail::buildAccountAttributeNotifier, ProviderLifetime::autoDispose};

} // namespace hv
