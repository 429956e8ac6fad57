/*
 * Stores a new user and, if an attribute ID came with it, links the two in a second request.
 * addAccount sets the loading state, runs registerAccount under guardedSteps and settles the state
 * with the outcome. registerAccount works on its own shared pointers and arguments and touches no
 * member, so its requests do not depend on the notifier still existing.
 */
#include "ui/account/add_account_notifier.h"

#include <utility>

#include <QPointer>

#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"

namespace hv {

namespace {

using AddAccountOutcome = AccountOutcome<std::optional<std::shared_ptr<User>>>;

// The link goes with the user ID of the reply: the server may have normalised it.
QCoro::Task<AddAccountOutcome> registerAccount(std::shared_ptr<AccountRepository> accounts,
                                               std::shared_ptr<AccountLinkRepository> links, AddAccountEntity entity,
                                               std::optional<qint64> accountAttributeId, AskingSession asking)
{
    const Result<std::shared_ptr<User>> created = co_await accounts->addUser(std::move(entity));
    if (created.isFailure()) {
        co_return AddAccountOutcome(ApiFailure::fromTransport(*created.exception()));
    }
    const std::shared_ptr<User> user = created.value();
    if (!accountAttributeId) {
        co_return AddAccountOutcome(std::optional(user));
    }
    // The session may have ended while addUser was awaited. The user is stored by then, so
    // stopping here counts as half done, just like a failed link request.
    if (!asking.inForce()) {
        co_return AddAccountOutcome(ApiFailure::halfDone(ErrorDialogType::addAccountLink));
    }
    const AddAccountLinkEntity link{.userId = user->userId, .accountAttributeId = accountAttributeId};
    const Result<void> linked = co_await links->addAccountLink(link);
    if (linked.isFailure()) {
        co_return AddAccountOutcome(ApiFailure::halfDone(ErrorDialogType::addAccountLink));
    }
    co_return AddAccountOutcome(std::optional(user));
}

} // namespace

AddAccountNotifier::AddAccountNotifier(Ref ref)
    : AccountRequestNotifier(std::nullopt, ref.container()), _accounts(ref.read(accountRepositoryProvider)),
      _links(ref.read(accountLinkRepositoryProvider))
{}

AddAccountNotifier::~AddAccountNotifier() = default;

QCoro::Task<> AddAccountNotifier::addAccount(AddAccountEntity entity, std::optional<qint64> accountAttributeId)
{
    // The notifier can be deleted while the steps are awaited. The pointer is null then, and
    // settle, which writes the state, must not run.
    const QPointer<AddAccountNotifier> self(this);
    startLoading();
    QCoro::Task<AddAccountOutcome> steps =
        guardedSteps(registerAccount(_accounts, _links, std::move(entity), accountAttributeId, askingSession()));
    AddAccountOutcome outcome = co_await std::move(steps);
    if (!self) {
        co_return;
    }
    settle(std::move(outcome));
}

} // namespace hv
