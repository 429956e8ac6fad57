#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/account_attribute.h"
#include "model/entity/account_link.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "state/server_list_notifier.h"

namespace hv {

// The users in the server's order, each a new User with userId, companyId, role and updatedAt copied and
// the attribute its link names: found by the link's accountAttributeId (names are not unique: an attribute
// keeps its base's old name when the base is renamed), by name only when the link has no id; none when the
// user has no link or the attribute is not in the list.
[[nodiscard]] QList<std::shared_ptr<User>> joinAccountAttributes(const QList<std::shared_ptr<User>> &users,
                                                                 const QList<AccountLink> &links,
                                                                 const QList<AccountAttribute> &attributes);

// The accounts of the signed-in user's company with their attributes. One fetch asks for the company's
// users, then the links, then the attributes, and ends at the first failure, so a partial list is never
// shown; the fetch started last decides what is shown.
class AccountNotifier final : public ServerListNotifier<std::shared_ptr<User>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountNotifier)

public:
    explicit AccountNotifier(Ref ref);
    ~AccountNotifier() override;

    QCoro::Task<> fetchUsers() { return fetch(); }
};

// Disposed with the page: every visit fetches afresh.
inline constexpr NotifierProvider<AccountNotifier> accountNotifierProvider{ProviderLifetime::autoDispose};

} // namespace hv
