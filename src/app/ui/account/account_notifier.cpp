/*
 * Builds the account list by joining three server lists. AccountNotifier hands its base class a
 * fetch closure; each run requests users, links and attributes one after another and joins them
 * only when all three have succeeded. The repositories are read once, at construction, and the
 * closure shares their ownership, while the company ID is read anew in each run.
 */
#include "ui/account/account_notifier.h"

#include <algorithm>
#include <optional>

#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "state/shared_preference.h"

namespace hv {

namespace {

// An ID on the link settles the search alone: a link with ID 5 finds nothing when no attribute has
// ID 5, even if its name would match. A link with neither ID nor name matches nothing.
std::optional<AccountAttribute> attributeOf(const AccountLink &link, const QList<AccountAttribute> &attributes)
{
    const auto found = std::find_if(attributes.cbegin(), attributes.cend(), [&link](const AccountAttribute &a) {
        return link.accountAttributeId
                   ? a.accountAttributeId == *link.accountAttributeId
                   : link.accountAttributeName && a.accountAttributeName == *link.accountAttributeName;
    });
    return found == attributes.cend() ? std::nullopt : std::optional(*found);
}

using Users = QList<std::shared_ptr<User>>;

// The company is read when the fetch starts: the list follows whoever is signed in.
QCoro::Task<Result<Users>> fetchJoinedUsers(std::shared_ptr<AccountRepository> accounts,
                                            std::shared_ptr<AccountLinkRepository> links,
                                            std::shared_ptr<AccountAttributeRepository> attributes)
{
    const QString companyId = SharedPreference::getCompanyId();
    const Result<Users> users = co_await accounts->fetchUsers(companyId);
    if (users.isFailure()) {
        co_return Failure{users.exception()};
    }
    const Result<QList<AccountLink>> linked = co_await links->fetchAccountLinks();
    if (linked.isFailure()) {
        co_return Failure{linked.exception()};
    }
    const Result<QList<AccountAttribute>> known = co_await attributes->fetchAccountAttributes();
    if (known.isFailure()) {
        co_return Failure{known.exception()};
    }
    co_return Success<Users>{joinAccountAttributes(users.value(), linked.value(), known.value())};
}

ServerListNotifier<std::shared_ptr<User>>::Fetch joinedUsersFetch(const Ref &ref)
{
    return [accounts = ref.read(accountRepositoryProvider), links = ref.read(accountLinkRepositoryProvider),
            attributes = ref.read(accountAttributeRepositoryProvider)] {
        // The repositories go in as by-value parameters, so the coroutine frame owns copies and
        // they stay alive across its waits even if this closure is gone.
        return fetchJoinedUsers(accounts, links, attributes);
    };
}

} // namespace

AccountNotifier::AccountNotifier(Ref ref) : ServerListNotifier(joinedUsersFetch(ref)) {}

AccountNotifier::~AccountNotifier() = default;

QList<std::shared_ptr<User>> joinAccountAttributes(const QList<std::shared_ptr<User>> &users,
                                                   const QList<AccountLink> &links,
                                                   const QList<AccountAttribute> &attributes)
{
    QList<std::shared_ptr<User>> joined;
    joined.reserve(users.size());
    for (const std::shared_ptr<User> &user : users) {
        // The first link with the user's ID wins; further links for the same user are ignored.
        // Every user yields one entry, linked or not, so the result has as many rows as the input.
        const auto link = std::find_if(links.cbegin(), links.cend(),
                                       [&user](const AccountLink &l) { return l.userId == user->userId; });
        // The fields are listed by hand: one added to User later arrives here with its default
        // value until it is copied too.
        joined.append(std::make_shared<User>(User{
            .userId = user->userId,
            .companyId = user->companyId,
            .role = user->role,
            .updatedAt = user->updatedAt,
            .accountAttribute = link == links.cend() ? std::nullopt : attributeOf(*link, attributes),
        }));
    }
    return joined;
}

} // namespace hv
