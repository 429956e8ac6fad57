/*
 * Changes a user and then, depending on the old and new role, its attribute link. editAccount
 * captures the session, sets loading, awaits changeAccount under guardedSteps and settles the
 * state if the notifier still exists. changeAccount sends the two requests strictly in turn,
 * because the link may only follow a change that the server accepted. A stop before the first
 * success is a plain failure, a later one is half done.
 */
#include "ui/account/editing_account_notifier.h"

#include <utility>

#include <QPointer>

#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"

namespace hv {

namespace {

using EditingAccountOutcome = AccountOutcome<std::optional<ApiProcessResult>>;

QCoro::Task<EditingAccountOutcome> changeAccount(std::shared_ptr<AccountRepository> accounts,
                                                 std::shared_ptr<AccountLinkRepository> links,
                                                 EditingAccountEntity entity, std::optional<qint64> accountAttributeId,
                                                 UserRole previousRole, AskingSession asking)
{
    // The user ID and the role are taken out first, because the entity is moved into modifyUser
    // and must not be read afterwards.
    const QString userId = entity.userId;
    const UserRole newRole = userRoleFrom(entity.role);
    const Result<ApiProcessResult> changed = co_await accounts->modifyUser(std::move(entity));
    if (changed.isFailure()) {
        co_return EditingAccountOutcome(ApiFailure::fromTransport(*changed.exception()));
    }
    // A refused change must not move the link as if it had been made.
    if (!changed.value().success) {
        co_return EditingAccountOutcome(ApiFailure::rejected());
    }
    // One carrying role is enough to go on. From general to a role without a link, the old link
    // has to be cleared; the other way round, a new one has to be set. With neither, the first
    // reply is the result.
    if (!carriesAccountLink(newRole) && !carriesAccountLink(previousRole)) {
        co_return EditingAccountOutcome(std::optional(changed.value()));
    }
    if (!asking.inForce()) {
        co_return EditingAccountOutcome(ApiFailure::halfDone(ErrorDialogType::addAccountLink));
    }
    // An ID left over in the form is dropped for a role without a link: changing cs to such a role
    // with ID 7 passed in sends no ID, while cs to general sends 7.
    const AddAccountLinkEntity link{
        .userId = userId, .accountAttributeId = carriesAccountLink(newRole) ? accountAttributeId : std::nullopt};
    const Result<void> linked = co_await links->addAccountLink(link);
    if (linked.isFailure()) {
        co_return EditingAccountOutcome(ApiFailure::halfDone(ErrorDialogType::addAccountLink));
    }
    co_return EditingAccountOutcome(std::optional(ApiProcessResult{.success = true}));
}

} // namespace

EditingAccountNotifier::EditingAccountNotifier(Ref ref)
    : AccountRequestNotifier(std::nullopt, ref.container()), _accounts(ref.read(accountRepositoryProvider)),
      _links(ref.read(accountLinkRepositoryProvider))
{}

EditingAccountNotifier::~EditingAccountNotifier() = default;

QCoro::Task<> EditingAccountNotifier::editAccount(EditingAccountEntity entity, std::optional<qint64> accountAttributeId,
                                                  UserRole previousRole)
{
    // Guards the state write after the await, during which the notifier may be deleted.
    const QPointer<EditingAccountNotifier> self(this);
    startLoading();
    QCoro::Task<EditingAccountOutcome> steps = guardedSteps(
        changeAccount(_accounts, _links, std::move(entity), accountAttributeId, previousRole, askingSession()));
    EditingAccountOutcome outcome = co_await std::move(steps);
    if (!self) {
        co_return;
    }
    settle(std::move(outcome));
}

} // namespace hv
