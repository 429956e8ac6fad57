/*
 * Shows the account to be deleted and follows the request that deletes it. onDelete starts the
 * request through deleteAccountProvider and does not wait for it; the overlay bound in the
 * constructor calls back with success or failure. Success closes the dialog, and onFailed chooses
 * between showLinkGone, which closes it after a message, and a plain error dialog. Closing goes
 * through the Navigator that holds the page.
 */
#include "ui/account/delete_account_page.h"

#include <QPointer>

#include "common/constant/error_dialog_type.h"
#include "common/constant/user_role.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/account/delete_account_notifier.h"
#include "ui/account/editing_account_notifier.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QList<DeleteConfirmRow> deleteAccountRowsOf(const User &user)
{
    const UserRole role = user.authority();
    // The dash stands both for a role that carries no link, even if the user has an attribute, and
    // for a user without one.
    const QString attribute =
        carriesAccountLink(role) && user.accountAttribute ? user.accountAttribute->accountAttributeName : u"-"_s;
    return {{.key = u"userId"_s, .label = u"ユーザーID"_s, .value = user.userId},
            {.key = u"userRole"_s, .label = u"権限"_s, .value = label(role).toString()},
            {.key = u"accountAttributeText"_s, .label = u"属性名"_s, .value = attribute}};
}

} // namespace

// `user` must not be null, as the rows are read from it. The base class is initialised before the
// members, so *user is read before the pointer is moved into _user.
DeleteAccountPage::DeleteAccountPage(ProviderContainer &container, std::shared_ptr<const User> user, QWidget *parent)
    : DeleteConfirmDialog(u"アカウントを削除"_s, u"以下のアカウントを削除します。よろしいですか？"_s, std::nullopt,
                          deleteAccountRowsOf(*user), parent),
      _container(container), _user(std::move(user)), _request(new RequestOverlay(this))
{
    setObjectName(u"deleteAccountPage"_s);
    deleteButton()->setObjectName(u"applyButton"_s);
    // Bound before the delete button can be pressed, so the loading state of the first request is
    // already followed.
    _request->bind(
        container, deleteAccountProvider, [this](const auto &) { closeWith(DialogActionType::delete_); },
        [this](const ApiFailure &failure) { onFailed(failure); });
}

DeleteAccountPage::~DeleteAccountPage() = default;

QCoro::Task<std::optional<DialogActionType>> DeleteAccountPage::open(Navigator &navigator, ProviderContainer &container,
                                                                     std::shared_ptr<const User> user)
{
    return navigator.push<DialogActionType>(new DeleteAccountPage(container, std::move(user)),
                                            RouteOptions::dialog().withDismissable(false));
}

void DeleteAccountPage::onDelete()
{
    detach(_container.notifier(deleteAccountProvider).deleteTapAction(_user));
}

void DeleteAccountPage::onFailed(const ApiFailure &failure)
{
    if (failure.halfDoneDialog() == ErrorDialogType::deleteAccountWithLink) {
        detach(showLinkGone());
        return;
    }
    whileShown(this, [this] {
        // The navigator is looked up when the callback runs, not when the failure arrives; without
        // one no dialog opens.
        if (Navigator *navigator = Navigator::of(this)) {
            detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
        }
    });
}

QCoro::Task<> DeleteAccountPage::showLinkGone()
{
    // The page can be deleted while the message is open; closeWith then must not be called on it.
    const QPointer<DeleteAccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    co_await ErrorDialog::show(*navigator, ErrorDialogType::deleteAccountWithLink, false);
    if (self) {
        closeWith(DialogActionType::delete_);
    }
}

// Does nothing when the page has no navigator. The action becomes the result that open yields to
// its caller.
void DeleteAccountPage::closeWith(DialogActionType action)
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, action);
    }
}

} // namespace hv
