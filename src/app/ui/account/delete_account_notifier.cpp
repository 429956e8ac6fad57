/*
 * Removes a user, and before that its link if it has an attribute. deleteTapAction picks the
 * chain: deleteAccountLink, which hands over to deleteAccount when the link is gone, or
 * deleteAccount alone. Either runs under guardedSteps between startLoading and settle. The
 * coroutines hold the repositories and the user by shared pointer and use no member of the
 * notifier.
 */
#include "ui/account/delete_account_notifier.h"

#include <utility>

#include <QPointer>

#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "ui/account/editing_account_notifier.h"

namespace hv {

namespace {

using DeleteAccountOutcome = AccountOutcome<ApiProcessResult>;

QCoro::Task<DeleteAccountOutcome> deleteAccount(std::shared_ptr<AccountRepository> accounts,
                                                std::shared_ptr<const User> user)
{
    const Result<ApiProcessResult> removed = co_await accounts->deleteUser(user);
    if (removed.isSuccess() && removed.value().success) {
        co_return DeleteAccountOutcome(removed.value());
    }
    // The role decides here, not whether an unlink request was sent: a failed removal of a general
    // or cs user ends as half done on both chains.
    if (carriesAccountLink(user->authority())) {
        co_return DeleteAccountOutcome(ApiFailure::halfDone(ErrorDialogType::deleteAccountWithLink));
    }
    // A transport failure keeps its exception; a reply with success false has none and becomes
    // rejected().
    co_return DeleteAccountOutcome(removed.isFailure() ? ApiFailure::fromTransport(*removed.exception())
                                                       : ApiFailure::rejected());
}

QCoro::Task<DeleteAccountOutcome> deleteAccountLink(std::shared_ptr<AccountRepository> accounts,
                                                    std::shared_ptr<AccountLinkRepository> links,
                                                    std::shared_ptr<const User> user, AskingSession asking)
{
    const QString userId = user->userId;
    const Result<void> unlinked = co_await links->deleteAccountLink(userId);
    // Nothing has been changed for the user yet, so this is a plain failure and the removal is not
    // tried.
    if (unlinked.isFailure()) {
        co_return DeleteAccountOutcome(ApiFailure::fromTransport(*unlinked.exception()));
    }
    // The link is already gone, so a session that ended during the await leaves a half-done
    // change.
    if (!asking.inForce()) {
        co_return DeleteAccountOutcome(ApiFailure::halfDone(ErrorDialogType::deleteAccountWithLink));
    }
    QCoro::Task<DeleteAccountOutcome> next = deleteAccount(std::move(accounts), std::move(user));
    DeleteAccountOutcome outcome = co_await std::move(next);
    co_return outcome;
}

} // namespace

DeleteAccountNotifier::DeleteAccountNotifier(Ref ref)
    : AccountRequestNotifier(ApiProcessResult{.success = false}, ref.container()),
      _accounts(ref.read(accountRepositoryProvider)), _links(ref.read(accountLinkRepositoryProvider))
{}

DeleteAccountNotifier::~DeleteAccountNotifier() = default;

QCoro::Task<> DeleteAccountNotifier::deleteTapAction(std::shared_ptr<const User> user)
{
    // Returns before startLoading, so the state does not change and whoever follows it sees
    // neither loading nor a result.
    if (!user || user->authority() == UserRole::systemAdmin) {
        co_return;
    }
    const QPointer<DeleteAccountNotifier> self(this);
    startLoading();
    QCoro::Task<DeleteAccountOutcome> steps =
        guardedSteps(user->accountAttribute ? deleteAccountLink(_accounts, _links, user, askingSession())
                                            : deleteAccount(_accounts, user));
    DeleteAccountOutcome outcome = co_await std::move(steps);
    if (!self) {
        co_return;
    }
    settle(std::move(outcome));
}

} // namespace hv
